#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kvl {

// Windows-1252 by table: the same result on every Qt build (no ICU needed).
// Characters without a CP1252 code become '?'.
QByteArray to_cp1252(const QString& text);
QString from_cp1252(QByteArrayView bytes);
char to_cp1252_char(QChar c);
QChar from_cp1252_char(unsigned char b);

} // namespace kvl

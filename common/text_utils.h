#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kvl {

// Trim blanks (and NUL padding) only; tabs and line ends stay.
QString trim_blanks(const QString& s);
QString rtrim_blanks(const QString& s);
QString ltrim_blanks(const QString& s);

// A name as a menu entry's text: "&" doubled, so that it shows and marks no shortcut key.
QString menu_text(const QString& name);

// Left-aligned into a field of width characters: blank-padded, cut when longer.
QString fixed_width(const QString& s, int width);

// Every blank (character 32) removed, all other characters kept in order.
QByteArray Zeile_Leerzeichen_entfernen(const QByteArray& line);
QString Zeile_Leerzeichen_entfernen(const QString& line);

// The number of a command line from position pos (0-based), looking at most at width characters
// (-1: to the end): blanks, tabs and line feeds skipped, sign, digits, a fraction rounded half to
// even. 0 when there are no digits. Returned wide so callers can check ranges.
double line_number(QByteArrayView text, qsizetype pos, qsizetype width = -1);

} // namespace kvl

// Reading and commented-out writes pass the check.
#include <QFile>

QByteArray load(const QString& path)
{
    QFile f(path);
    // f.open(QIODevice::WriteOnly) would be flagged
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

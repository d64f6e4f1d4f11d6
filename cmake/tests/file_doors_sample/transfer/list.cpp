#include <QDir>

QStringList names(const QString& folder, const QDir* other)
{
    QStringList out = QDir(folder).entryList(QDir::Files);
    out += QDir(folder).entryList(QDir::Files);
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files))
        out << fi.fileName();
    return out + other->entryList();
}

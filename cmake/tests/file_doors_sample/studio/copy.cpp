#include <QDir>
#include <QFile>
#include <fstream>

bool copy_both(const QString& from, const QString& to)
{
    if (!QFile::copy(from, to))
        return false;
    QFile f(from);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    std::ifstream in(to.toStdString());
    return f.copy(to + ".2");
}

QPixmap spread(const QString& picture_path)
{
    return QPixmap(
        picture_path);
}

bool shown(const Entry& entry)
{
    const QImage pic(entry.picture);
    return !pic.isNull();
}

QStringList listed(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files);
}

int sync(const char* folder)
{
    return ::open(folder, O_RDONLY | O_DIRECTORY);
}

// The layer itself may decode and copy.
#include <QFile>
#include <QImageReader>

QImage decode(QFile& f, const QString& path)
{
    QImageReader reader(&f);
    QPixmap pm;
    pm.load(path);
    QFile::copy(path, path + ".bak");
    return reader.read();
}

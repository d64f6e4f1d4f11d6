// The layer itself may copy; its picture readers are named in the allow list.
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

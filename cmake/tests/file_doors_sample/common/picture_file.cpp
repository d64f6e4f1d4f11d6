// The layer itself may copy; its picture readers are named in the allow list.
#include <QFile>
#include <QImageReader>

QImage decode(QFile& f, const QString& path)
{
    const QByteArray bytes = f.peek(64);
    QImage from_bytes = QImage::fromData(bytes); // bytes are no picture of the layer's own
    QImageReader reader(&f);
    QPixmap pm;
    pm.load(path);
    QFile::copy(path, path + ".bak");
    return reader.read();
}

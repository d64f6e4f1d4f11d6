#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

// QImageReader in a comment is no call, nor is QPixmap::load(path) here.
/* QFile::copy(a, b) in a block comment neither */
bool can_read_bmp()
{
    return QImageReader::supportedImageFormats().contains("bmp");
}

QIcon harmless(QSize size, const QByteArray& bytes)
{
    QImage canvas(size, QImage::Format_RGB32);
    QPixmap pm(24, 16);
    const QImage decoded = QImage::fromData(bytes);
    const QString text = "QImageReader r(path)";
    return QIcon(pm);
}

QPixmap banned(const QString& file_path, const QString& path)
{
    QPixmap pm;
    if (pm.load(file_path))
        return pm;
    QImageReader reader(path);
    const QImage logo(QStringLiteral("logo.png"));
    const QImage plain("/usr/share/pixmaps/plain.png");
    if (QImageReader::imageFormat(path).isEmpty())
        return {};
    return QPixmap::fromImage(reader.read());
}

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
    const QString text = "QImageReader r(path)";
    const QIcon built_in(":/icons/open.png");
    const QIcon also_built_in(QStringLiteral(":/icons/save.png"));
    decode_picture_later(this, path_of(bytes), {}, [](const DecodedPicture&) {});
    return QIcon(pm);
}

QImage parsed_here(const QByteArray& bytes, const QString& path)
{
    QPixmap pm;
    pm.loadFromData(bytes);
    const QIcon themed(QStringLiteral("/usr/share/icons/x.png"));
    const DecodedPicture d = decode_picture_here(path, {});
    const QImage waited = read_picture_file(path);
    return QImage::fromData(bytes);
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

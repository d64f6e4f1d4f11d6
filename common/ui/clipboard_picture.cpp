#include "common/ui/clipboard_picture.h"

#include "common/picture_file.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryFile>

namespace kvl {

namespace {

// The clipboard's picture formats, in the order they are taken.
QString picture_format(const QMimeData* data)
{
    if (!data)
        return {};
    const QStringList formats = data->formats();
    for (const char* preferred : {"image/png", "image/bmp", "image/x-bmp", "image/jpeg", "image/gif"})
        if (formats.contains(QLatin1String(preferred)))
            return QString::fromLatin1(preferred);
    for (const QString& f : formats)
        if (f.startsWith(QLatin1String("image/")))
            return f;
    return {};
}

} // namespace

void put_picture_on_clipboard(const QImage& picture)
{
    auto* data = new QMimeData;
    data->setImageData(picture);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.save(&buffer, "PNG"))
        data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
}

bool clipboard_has_picture()
{
    return !picture_format(QGuiApplication::clipboard()->mimeData()).isEmpty();
}

std::shared_ptr<QTemporaryFile> clipboard_picture_file(QString* why)
{
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::shared_ptr<QTemporaryFile>();
    };
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString format = picture_format(data);
    if (format.isEmpty())
        return fail(QStringLiteral("Die Zwischenablage enthält kein Bild."));
    const QByteArray bytes = data->data(format);
    if (bytes.isEmpty())
        return fail(QStringLiteral("Die Zwischenablage enthält kein Bild."));
    if (bytes.size() > kMaxPictureFileBytes)
        return fail(QStringLiteral("Das Bild der Zwischenablage ist zu groß (%1 Bytes).").arg(bytes.size()));
    auto file = std::make_shared<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("kvl_clipboard_XXXXXX")));
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush())
        return fail(QStringLiteral("Das Bild der Zwischenablage kann nicht abgelegt werden (%1).").arg(file->errorString()));
    file->close();
    return file;
}

} // namespace kvl

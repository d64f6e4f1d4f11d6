#include "common/picture_file.h"

#include "common/regular_file.h"

#include <QFile>
#include <QImageReader>

namespace kvl {

QImage read_picture_file(const QString& path, QString* why)
{
    QFile f;
    if (auto opened = open_regular_file(f, path); !opened) {
        if (why)
            *why = opened.error();
        return {};
    }
    if (f.size() > kMaxPictureFileBytes) {
        if (why)
            *why = file_failure(path, QStringLiteral("die Datei ist zu groß (%1 Bytes)").arg(f.size())).reason;
        return {};
    }
    // Read through our descriptor: the reader never opens the name itself.
    QImageReader reader(&f);
    QImage image = reader.read();
    if (image.isNull() && why)
        *why = file_failure(path, QStringLiteral("kein lesbares Bild"), reader.errorString()).reason;
    return image;
}

} // namespace kvl

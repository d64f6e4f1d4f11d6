#include "designer/export/export_pictures.h"

#include "common/atomic_file.h"
#include "common/utilities.h"
#include "common/vb_number.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace kvl {

QString picture_export_name(const QString& bmp_name, PictureTarget target)
{
    if (target == PictureTarget::Bmp)
        return bmp_name;
    if (bmp_name.isEmpty())
        return bmp_name;
    const QChar first = bmp_name.at(0);
    if (first != QLatin1Char('P') && first != QLatin1Char('B') && first != QLatin1Char('L'))
        return bmp_name;
    QString stem = bmp_name.section(QLatin1Char('.'), 0, 0);
    const int underscore = stem.indexOf(QLatin1Char('_'));
    if (underscore >= 0)
        stem.remove(underscore, 1);
    return stem + QStringLiteral(".PNG");
}

QSize picture_export_size(QSize bmp_size, double ratio_h, double ratio_v)
{
    if (ratio_h == 1.0 && ratio_v == 1.0)
        return {0, 0};
    return {int(round_half_even(bmp_size.width() * ratio_h)), int(round_half_even(bmp_size.height() * ratio_v))};
}

bool picture_writer_available(PictureTarget target)
{
    const QByteArray format = target == PictureTarget::Png ? QByteArrayLiteral("png") : QByteArrayLiteral("bmp");
    return QImageWriter::supportedImageFormats().contains(format) && QImageReader::supportedImageFormats().contains("bmp");
}

QString convert_picture(const QString& source_path, const QString& target_path, QSize size, PictureTarget target)
{
    QImageReader reader(source_path);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        return QStringLiteral("Bild nicht lesbar (%1)").arg(reader.errorString());
    if (size.width() != 0 || size.height() != 0) {
        if (size.width() <= 0 || size.height() <= 0)
            return QStringLiteral("ungültige Größe %1 x %2").arg(size.width()).arg(size.height());
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Fast compression: the pictures of a panel are small, the export runs often.
    QImageWriter writer(&buffer, target == PictureTarget::Png ? "png" : "bmp");
    if (target == PictureTarget::Png)
        writer.setCompression(1);
    if (!writer.write(image))
        return QStringLiteral("Bild nicht umwandelbar (%1)").arg(writer.errorString());
    const WriteResult w = write_file_atomic(target_path, bytes);
    return w ? QString() : w.error();
}

PictureRunResult convert_all_pictures(const PictureRunInput& in,
                                      const std::function<void(const QString&, int)>& progress)
{
    PictureRunResult out;
    if (!picture_writer_available(in.target)) {
        out.result = 1;
        return out;
    }
    const QStringList files = list_files_nocase(in.source, QStringLiteral("*.bmp"));
    if (files.isEmpty())
        return out;
    const QString source_dir = QFileInfo(in.source).canonicalFilePath();
    const QString dest_dir = QFileInfo(in.destination).canonicalFilePath();
    for (int i = 0; i < files.size(); ++i) {
        const QString& name = files.at(i);
        const QString source_path = path_join(in.source, name);
        const QString target_name = picture_export_name(name, in.target);
        QString target_path = path_join(in.destination, target_name);
        // A target named without regard to case is the same file on the panel's store.
        if (const QString existing = find_file_nocase(in.destination, target_name); !existing.isEmpty())
            target_path = existing;
        if (progress)
            progress(target_name, -1);
        QString refused;
        const bool same_file = !source_dir.isEmpty() && source_dir == dest_dir &&
                               QFileInfo(target_path).fileName().compare(name, Qt::CaseInsensitive) == 0;
        const bool keep = same_file || (!in.overwrite && QFileInfo::exists(target_path));
        if (!keep) {
            const QSize size = picture_export_size({BMP_Breite_lesen(source_path), BMP_Hoehe_lesen(source_path)},
                                                   in.ratio_h, in.ratio_v);
            refused = convert_picture(source_path, target_path, size, in.target);
        }
        if (!refused.isEmpty()) {
            out.result = 2;
            out.refused << name + QStringLiteral(": ") + refused;
            continue;
        }
        ++out.converted;
        if (progress)
            progress(target_name, int(100.0 / files.size() * (i + 1)));
    }
    return out;
}

} // namespace kvl

/*
 * Lists the picture files of a folder in a fixed order and answers what a chooser asks about that
 * list: which thumbnails to show, where they go, which name matches a search and how large a
 * preview is. Indexes tie the parts together: the start and result positions of thumbnails_from
 * and search_pictures refer to the list passed in, so they hold only while that list is unchanged.
 */
#include "designer/properties/picture_library.h"

#include "common/utilities.h"

#include "common/text_utils.h"

#include <QDir>

#include <algorithm>

namespace kvl {

QStringList picture_files(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    QStringList endings;
    for (const QString& pattern : kPicturePatterns.split(QLatin1Char(';')))
        endings.append(pattern.mid(1)); // ".ico", ...
    QStringList names;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Only the name is lower-cased, so the endings have to be lower case to match.
        const QString lower = name.toLower();
        if (std::any_of(endings.begin(), endings.end(), [&](const QString& e) { return lower.endsWith(e); }))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names equal but for case are ordered by exact comparison, which keeps the order
        // independent of the directory listing.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QList<Thumbnail> thumbnails_from(const QString& folder, const QStringList& names, int first)
{
    QList<Thumbnail> out;
    for (int k = qMax(0, first); k < names.size() && out.size() < kThumbnails; ++k)
        out.append({k, names[k], path_join(folder, names[k])});
    return out;
}

QPoint thumbnail_position(int i)
{
    // i counts from 1: kThumbnailRows is the last place of the first row, and the next i starts a
    // new row.
    const int r = (i - 1) / kThumbnailRows;
    const int c = (i - 1) % kThumbnailRows;
    return QPoint(3735 + 1260 * c, 585 + 1125 * r);
}

PictureSearchStep search_pictures(const QStringList& names, const QString& text, int start)
{
    const QString wanted = trim_blanks(text).toUpper();
    for (int k = qMax(0, start); k < names.size(); ++k) {
        // The second value is where to go on, so passing it back finds the next match. An empty
        // text matches every name.
        if (trim_blanks(names[k]).toUpper().contains(wanted))
            return {k, k + 1};
    }
    // Returning 0 makes the following search begin at the top again.
    return {std::nullopt, 0};
}

QString picture_display_name(const QString& label)
{
    // Cuts at the first dot: "a.b.bmp" gives "a".
    const qsizetype dot = label.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : label.left(dot);
}

std::optional<QString> picture_format(const QString& name)
{
    const QString end = name.right(3).toUpper();
    if (end == QLatin1String("BMP"))
        return QStringLiteral("Bitmap");
    if (end == QLatin1String("JPG") || end == QLatin1String("PEG"))
        return QStringLiteral("JPEG-File");
    if (end == QLatin1String("GIF"))
        return QStringLiteral("Compuserve GIF");
    if (end == QLatin1String("ICO"))
        return QStringLiteral("Icon-File");
    if (end == QLatin1String("WMF"))
        return QStringLiteral("Windows Metafile");
    return std::nullopt;
}

QSizeF preview_size(int width_px, int height_px)
{
    QSizeF size(1830, 1605);
    if (width_px <= 0 || height_px <= 0)
        return size;
    // Shrinks one side to keep the proportions: 200 x 100 gives 1830 x 802.5, and 100 x 200 gives
    // 915 x 1605.
    const double f = double(width_px) / double(height_px);
    if (f <= 1)
        size.setWidth(size.width() * f);
    else
        size.setHeight(size.height() / f);
    return size;
}

} // namespace kvl

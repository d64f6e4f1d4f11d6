/*
 * Lists page records, turns one into dialog fields and back, and handles the bitmap file belonging
 * to a page. Sizes are stored in twips but shown as truncated pixels, so writing back can compare
 * with the fields first shown and leave untouched values exact. page_picture_action only decides
 * what happens to the picture; write_bitmap and remove_picture do the work and report failure with
 * the path in the message.
 */
#include "designer/properties/page_properties.h"

#include "common/atomic_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/element_painter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace kvl {

namespace {

QString whole_pixels(float twips, int tpp)
{
    return QString::number(qint64(std::trunc(double(twips) / tpp)));
}

float twips_of(const QString& field, int tpp)
{
    return float(Val(field) * tpp);
}

} // namespace

QList<PageEntry> page_entries(PanelFiles& files, const QString& kind)
{
    QList<PageEntry> out;
    const QByteArray all = files.Datei_Seiten().read_all();
    // The division drops an incomplete record at the end of the file.
    const int n = int(all.size() / SEITE_Typ::kSize);
    for (int i = 0; i < n; ++i) {
        const SEITE_Typ page = SEITE_Typ::read(all.mid(qsizetype(i) * SEITE_Typ::kSize, SEITE_Typ::kSize));
        if (page.Deleted == 0 && page.Kind == kind)
            out.append({trim_blanks(page.Name), i + 1});
    }
    return out;
}

PageFields page_fields(const SEITE_Typ& page, int tpp_x, int tpp_y)
{
    PageFields f;
    const bool popup = page.Kind == QLatin1String("PP");
    f.name = trim_blanks(page.Name);
    // A popup shows as not "Windows" even if its record holds -1.
    f.windows_style = page.Display == -1 && !popup;
    f.width = whole_pixels(page.Width, tpp_x);
    f.height = whole_pixels(page.Height, tpp_y);
    f.left = whole_pixels(page.Left, tpp_x);
    f.top = whole_pixels(page.Top, tpp_y);
    f.colour = stored_colour(page.BackColor);
    f.bound = page.Bound == 1;
    f.popup_time = QString::number(page.PopupTime);
    return f;
}

// Compares each field with its counterpart in `shown` before storing it. A width of 100 twips at
// 15 per pixel shows as "6": left alone it stays 100, but without `shown` it would be stored as
// 90.
void take_page_fields(SEITE_Typ& page, const PageFields& f, bool popup, int tpp_x, int tpp_y,
                      const std::optional<PageFields>& shown)
{
    // Whether the user changed what the field showed (without `shown`: every field counts).
    const auto edited = [&](auto member) { return !shown || f.*member != (*shown).*member; };
    if (popup) {
        if (edited(&PageFields::bound))
            page.Bound = f.bound ? 1 : 0;
        if (edited(&PageFields::popup_time))
            page.PopupTime = to_int16(Val(f.popup_time)).value_or(page.PopupTime);
    }
    if (edited(&PageFields::name))
        page.Name = trim_blanks(f.name);
    // Display is set to 0 for a popup without asking whether anything was edited.
    if (popup)
        page.Display = 0;
    else if (edited(&PageFields::windows_style))
        page.Display = f.windows_style ? -1 : 0;
    if (edited(&PageFields::width))
        page.Width = twips_of(f.width, tpp_x);
    if (edited(&PageFields::height))
        page.Height = twips_of(f.height, tpp_y);
    if (edited(&PageFields::left))
        page.Left = twips_of(f.left, tpp_x);
    if (edited(&PageFields::top))
        page.Top = twips_of(f.top, tpp_y);
    if (edited(&PageFields::colour))
        page.BackColor = float(vb_from_color(f.colour));
}

PagePicture page_picture_action(bool from_clipboard, const QString& bild_pfad, bool file_exists)
{
    // A clipboard picture has no file behind it, so it is decided before the path is looked at.
    if (from_clipboard)
        return PagePicture::FromPreview;
    if (!bild_pfad.isEmpty() && bild_pfad != QLatin1String("_Abbrechen") && file_exists)
        return PagePicture::FromPreview;
    if (bild_pfad.isEmpty())
        return PagePicture::Delete;
    // Reached for "_Abbrechen" and for a path whose file no longer exists; neither may delete the
    // stored picture.
    return PagePicture::Keep;
}

QString page_picture_path(const QString& folder, qint32 id)
{
    const QString name = page_picture(id);
    const QString existing = find_file_nocase(folder, name);
    return existing.isEmpty() ? path_join(folder, name) : existing;
}

WriteResult write_bitmap(const QString& path, const QImage& image)
{
    const QString file = QDir::toNativeSeparators(path) + QStringLiteral(": ");
    if (image.isNull())
        return WriteResult::failure(file + QStringLiteral("kein Bild"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes into memory first, so a failed conversion leaves the file at `path` untouched.
    // RGB888 gives 24 bits per pixel without alpha.
    if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP"))
        return WriteResult::failure(file + QStringLiteral("das Bild lässt sich nicht als Bitmap schreiben"));
    return write_file_atomic(path, bytes);
}

WriteResult remove_picture(const QString& path)
{
    QFile f(path);
    // QFile::remove fails for a missing file, so existence is tested first to count that case as
    // success.
    if (!f.exists() || f.remove())
        return {};
    return WriteResult::failure(QDir::toNativeSeparators(path) + QStringLiteral(": lässt sich nicht löschen (%1)").arg(f.errorString()));
}

} // namespace kvl

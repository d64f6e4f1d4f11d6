/*
 * Works out what a printed page shows: the scale of the preview, the size of the picture on paper,
 * the pages on offer, the order of the popups and the accompanying text. print_pages() supplies
 * the lists to choose from, and PopupOrder keeps the ticked popups in the order they were chosen.
 * The functions hold no common state; only PopupOrder remembers something between calls.
 */
#include "designer/export/print_layout.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/vb_number.h"
#include "designer/export/export_numbers.h"

#include <cmath>

namespace kvl {

double page_ratio(double preview_width, double preview_height, double page_width, double page_height)
{
    if (page_width <= 0 || page_height <= 0)
        return 0;
    // The smaller ratio makes the whole page fit: a 600 x 1000 page in a 300 x 400 preview gives
    // the lesser of 0.5 and 0.4, so 0.4.
    return std::min(std::fabs(preview_height / page_height), std::fabs(preview_width / page_width));
}

QSizeF printed_picture_mm(double w, double h, QSizeF printable, QPointF margins, qint16 orientation, QSizeF printer)
{
    if (w <= 0 || h <= 0)
        return {0, 0};
    const bool portrait = orientation == 1;
    const double room = (portrait ? printable.width() : printable.height()) - 10;
    // w and h arrive in twips, the other measures are in millimetres. In portrait with 190 mm
    // printable width the room is 180 mm, so a picture of 240 x 120 mm becomes 180 x 90 mm.
    QSizeF size(w / kTwipsPerMm, h / kTwipsPerMm);
    if (whole_part(room * kTwipsPerMm) < (portrait ? w : h))
        size = QSizeF(room, room * h / w);
    // What stays on the printable area right of and below the picture's place, on the page the
    // printer really has where that is smaller.
    const QSizeF area = printer.isEmpty() ? printable : printable.boundedTo(printer);
    const double free_w = area.width() - margins.x();
    const double free_h = area.height() - margins.y() - kPrintPictureTopMm;
    if (free_w <= 0 || free_h <= 0 || size.width() <= 0)
        return {0, 0};
    // One factor for both sides keeps the proportions: 180 x 90 with 170 x 80 free shrinks by
    // 80/90 to 160 x 80.
    if (size.width() > free_w || size.height() > free_h)
        size *= std::min(free_w / size.width(), free_h / size.height());
    return size;
}

PrintPages print_pages(const ExportProject& project)
{
    PrintPages out;
    for (qint64 id = 1; id <= project.page_count(); ++id) {
        const auto page = project.page(id);
        if (!page || page->Deleted != 0)
            continue;
        if (page->Kind == QLatin1String("PA")) {
            out.standard.append({trim_blanks(page->Name), qint32(id)});
            out.max_width = std::max(out.max_width, page->Width);
            out.max_height = std::max(out.max_height, page->Height);
        } else if (page->Kind == QLatin1String("PP")) {
            out.popups.append({trim_blanks(page->Name), qint32(id)});
        }
    }
    // Popups with names equal but for case keep their record order; the standard pages stay in
    // record order throughout.
    std::stable_sort(out.popups.begin(), out.popups.end(),
                     [](const PrintPages::Entry& a, const PrintPages::Entry& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    return out;
}

void PopupOrder::update(const QList<qint32>& ticked)
{
    // At most one new id is taken per call, so the order follows the ticks only if update() runs
    // after each one.
    for (const qint32 id : ticked) {
        if (!order_.contains(id)) {
            order_.append(id);
            break;
        }
    }
    // Unticked ids become 0 and painting() leaves them out. With 4, 7 stored and 7, 9 ticked the
    // list becomes 0, 7, 9; ticking 4 again appends it at the end.
    for (qint32& id : order_)
        if (id != 0 && !ticked.contains(id))
            id = 0;
}

QList<qint32> PopupOrder::painting() const
{
    QList<qint32> out;
    for (const qint32 id : order_)
        if (id != 0)
            out.append(id);
    return out;
}

namespace {
// Whole pixels of a twips value, as the size line shows them.
QString pixel_text(double twips)
{
    // The cast makes number() print an integer; for a double it would turn to exponent notation
    // from seven digits on.
    return QString::number(qint64(whole_part(twips / kTwipsPerPixel)));
}
QString size_and_place(const SEITE_Typ& p)
{
    return QStringLiteral(" (") + pixel_text(p.Width) + QStringLiteral(" x ") + pixel_text(p.Height) + QStringLiteral(" ") +
           text(741, QStringLiteral("Pixel")) + QStringLiteral(")") + QStringLiteral("  [X=") + pixel_text(p.Left) +
           QStringLiteral("/Y=") + pixel_text(p.Top) + QStringLiteral("]");
}
} // namespace

QString auto_text(const AutoTextInput& in)
{
    const QString crlf = QStringLiteral("\r\n");
    QString t;
    t += text(401, QStringLiteral("Datum :")) + QStringLiteral(" ") + in.today.toString(QStringLiteral("dd.MM.yyyy")) + crlf;
    t += text(33, QStringLiteral("Projekt-Name :")) + QStringLiteral(" ") + trim_blanks(in.project_name) + crlf;
    t += QStringLiteral("Server-IP:Port = ") + trim_blanks(in.project.ServerIP) + QStringLiteral(":") +
         QString::number(in.project.ServerPort) + crlf;
    t += QStringLiteral("System = ") + QString::number(in.project.DevNr) + crlf;
    t += crlf;
    t += text(1043, QStringLiteral("Standardseite")) + QStringLiteral(" = ") + trim_blanks(in.page_name);
    // Without a page record the line ends after the name.
    if (in.page)
        t += size_and_place(*in.page);
    t += crlf;
    t += crlf;
    if (!in.popups.isEmpty()) {
        t += QStringLiteral("POPUP's") + crlf;
        t += QString(75, QLatin1Char('-')) + crlf;
        for (const SEITE_Typ& p : in.popups)
            t += trim_blanks(p.Name) + QStringLiteral(" ") + size_and_place(p) + crlf;
    }
    return t;
}

} // namespace kvl

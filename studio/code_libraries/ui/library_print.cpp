/*
 * Prints an IR or RS library table as a numbered list and paints the logo band for its first page.
 * The caller passes title, logo and a cell function in LibraryPrint, so one routine serves both
 * kinds. Rows run from the table through that function to a PrintCanvas, which tracks the vertical
 * position and breaks pages. The header for later pages is set after the first page's headings,
 * which are fuller.
 */
#include "studio/code_libraries/ui/library_print.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/print_canvas.h"
#include "common/vb_number.h"

#include <QLinearGradient>
#include <QPainter>

namespace kvl {

namespace {

constexpr QLatin1String kPageGap("            (");
constexpr double kHeadingGap = 2; // mm between two headings

} // namespace

QImage library_print_logo(const QString& letters, int width_px)
{
    QImage img(width_px, 120, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, QColor(0, 60, 140));
    g.setColorAt(1, QColor(120, 0, 0));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"), width_px < img.height() ? 14 : 36, QFont::Bold);
    p.setFont(f);
    p.translate(img.width() / 2.0, img.height() / 2.0);
    // A narrow band reads upwards.
    if (width_px < img.height()) p.rotate(-90);
    // The text box swaps its sides to match the rotation: a band 40 pixels wide gives a box 120
    // wide and 40 high around the translated origin, so the turned letters can use the band's full
    // length.
    const QSizeF box = width_px < img.height() ? QSizeF(img.height(), img.width()) : QSizeF(img.width(), img.height());
    p.drawText(QRectF(-box.width() / 2.0, -box.height() / 2.0, box.width(), box.height()), Qt::AlignCenter, letters);
    p.end();
    return img;
}

bool print_library_table(const Druck_Einstellungen& settings, const LibraryTable& table, const LibraryPrint& spec,
                         QWidget* parent)
{
    PrintCanvas c(settings, parent);
    if (!c.begin()) return false;
    c.set_font_family(PrintCanvas::kDefaultFamily);
    const QString maker = table.header.Hersteller;
    const QString model = table.header.Modell;

    c.set_font(8, false);
    c.print_line(QStringLiteral(" "));
    c.set_font(18, true);
    if (!c.is_monochrome()) c.picture(spec.logo, 170, 1, spec.logo_width_mm, 15);
    QString title = spec.title;
    if (spec.port >= 1) title += QStringLiteral("   (Port: ") + QString::number(spec.port) + QLatin1Char(')');
    c.print_line(title);

    c.set_font(12, true);
    c.print_line();
    c.print_line(maker);
    c.print(model + kPageGap + text(1015, QStringLiteral("Seite")) + QLatin1Char(' ') + QString::number(c.page()) +
            QLatin1Char(')'));
    c.set_font(8, false);
    c.print_line(QStringLiteral(" "));
    c.print_line(QStringLiteral("Infotext:"));
    c.print_line(table.header.Infotext);
    c.print_line();

    const int y0 = c.y_mm();
    // Each heading ends before the next one starts: a wider one is printed smaller.
    const struct {
        double x, next;
        QString text;
    } headings[] = {{0, 20, text(342, QStringLiteral("Nr :"))},
                    {20, 90, text(329, QStringLiteral("Funktions-Name :"))},
                    {90, 150, text(377, QStringLiteral("Verzögerung in 1/10 Sek."))},
                    {150, 190, text(375, QStringLiteral("Zeiterfassung"))}};
    for (const auto& h : headings) {
        double points = 12;
        c.set_font(points, true);
        // The allowed width is the column's span less the gap: 18 mm for the first heading, 68 mm
        // for the second. The size falls in half-point steps and stops at 4 points even if the
        // text is still too wide.
        while (points > 4 && c.text_width(h.text) > h.next - h.x - kHeadingGap)
            c.set_font(points -= 0.5, true);
        c.text_at(h.x, y0, h.text);
    }
    c.set_font(12, true);
    c.line(0, y0 + 5, 190, y0 + 5);

    // Later pages: maker and model with the page, always "Seite".
    const bool formatted = spec.later_pages_number_formatted;
    // maker and model are captured by reference, so this header may run only while the function is
    // active.
    c.set_page_header([&maker, &model, formatted](PrintCanvas& p) {
        p.set_font(12, true);
        p.print_line(maker);
        const QString number = formatted ? number_format(p.page()) : QString::number(p.page());
        p.print(model + kPageGap + QStringLiteral("Seite ") + number + QLatin1Char(')'));
    });

    int k = 0;
    for (int r = 1; r <= table.last_row() && c.ok(); ++r) {
        const Port_Zeile& row = table.row(r);
        // An empty column 4 marks an unoccupied row. k counts printed lines, so with rows 1 and 3
        // occupied, row 3 is printed as number 2.
        if (spec.cell(row, 4).isEmpty()) continue;
        ++k;
        double y;
        if (k == 1) {
            y = y0 + 7;
        } else {
            // Later rows follow 1 mm below the canvas position and restart at 15 mm after a page
            // break, which leaves room for the repeated header.
            y = c.y_mm() + 1;
            if (c.break_page_if_due(y)) y = 15;
        }
        c.set_font(10, true);
        c.text_at(0, y, QString::number(k));
        c.set_font(10, false);
        c.text_at(20, y, trim_blanks(spec.cell(row, 1)));
        c.text_at(110, y, trim_blanks(spec.cell(row, 4)));
        c.text_at(165, y, trim_blanks(spec.cell(row, 3)));
        c.print_line();
    }
    return c.end_doc();
}

} // namespace kvl

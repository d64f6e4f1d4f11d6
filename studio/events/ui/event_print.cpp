/*
 * Lays out what the system print-outs share: their head, the header line of later pages and a list
 * of numbered names. print_event_head() leaves its header callback on the canvas, so a page break
 * caused later by print_numbered_names() gets the same header with its own page number.
 */
#include "studio/events/ui/event_print.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/print_canvas.h"

namespace kvl {

QString event_page_header(const QString& project_name, qint16 dev, int page)
{
    return trim_blanks(project_name) + QStringLiteral("       System : ") + QString::number(dev) +
           QStringLiteral("            (") + text(1015, QStringLiteral("Seite")) + QLatin1Char(' ') +
           QString::number(page) + QLatin1Char(')');
}

int print_event_head(PrintCanvas& c, const QString& title, const QString& project_name, qint16 dev)
{
    const QString family = PrintCanvas::kDefaultFamily;
    c.set_font(family, 8);
    c.print_line();
    c.set_font(family, 18, true);
    c.print_line(title);
    c.set_font(family, 12, true);
    c.print_line();
    c.print(event_page_header(project_name, dev, c.page()));
    c.set_font(family, 8);
    c.print_line(QStringLiteral(" "));
    // The callback holds its own copies, because it runs at later page changes, after this
    // function has returned; only the page number is read fresh from the canvas.
    c.set_page_header([project_name, dev, family](PrintCanvas& p) {
        p.set_font(family, 12, true);
        p.print(event_page_header(project_name, dev, p.page()));
    });
    return c.y_mm();
}

void print_numbered_names(PrintCanvas& c, int y, const QStringList& names)
{
    const QString family = PrintCanvas::kDefaultFamily;
    c.set_font(family, 12, true);
    c.text_at(0, y, text(342, QStringLiteral("Nr :")));
    c.text_at(40, y, text(416, QStringLiteral("Name :")));
    c.line(0, y + 5, 190, y + 5);
    double at = y + 7;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // The position comes from where the last print_line() ended, so it is read before the
            // break test, which may replace it.
            at = c.y_mm() + 1;
            if (c.break_page_if_due(at))
                at = 15;
        }
        c.set_font(family, 10, true);
        c.text_at(0, at, QString::number(i + 1));
        c.set_font(family, 10);
        c.move_to(40, at);
        c.print_line(trim_blanks(names.at(i)));
    }
}

} // namespace kvl

#include "studio/core/ui/project_print.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/print_canvas.h"
#include "common/ui/print_setup.h"
#include "studio/core/catalogue.h"

#include <QCoreApplication>

namespace kvl {

namespace {

constexpr double kReserve = 16;

QString page_line(const QString& project_name, int page)
{
    return trim_blanks(project_name) + QStringLiteral("            (") + text(1015, QStringLiteral("Seite")) +
           QLatin1Char(' ') + QString::number(page) + QLatin1Char(')');
}

// One port line at the current position, 8 pt.
void print_port(PrintCanvas& c, const KorvexState& st, const SYS_Datensatz& sys, const CataloguePort& port,
                int& tcp_count)
{
    QString kind;
    QString tag;
    switch (port.kind) {
    case PortKind::RSC:
        kind = port.bidirectional ? QStringLiteral(" RSC(b)") : QStringLiteral(" RSC");
        tag = QStringLiteral("RSC_");
        break;
    case PortKind::IRC:
        kind = QStringLiteral(" IRC");
        tag = QStringLiteral("IRC_");
        break;
    case PortKind::REL:
        kind = QStringLiteral(" REL     <<System-Relais>>");
        break;
    case PortKind::TCP:
        kind = port.bidirectional ? QStringLiteral(" TCP(b)") : QStringLiteral(" TCP");
        tag = QStringLiteral("RSC_");
        break;
    case PortKind::EIB:
        kind = QStringLiteral(" EIB");
        tag = QStringLiteral("EIB_");
        break;
    case PortKind::None:
        return;
    }
    c.set_font(8, false);
    const double y = c.y();
    if (port.kind == PortKind::TCP) {
        ++tcp_count;
        if (tcp_count <= 5) {
            const size_t k = size_t(tcp_count - 1);
            c.text_at(10, y, QLatin1Char('(') + fixed_width(sys.Client_IP[k], SYS_Datensatz::kIpWidth) + QLatin1Char(':') + QString::number(sys.Client_Port[k]) + QLatin1Char(')'));
        }
    }
    c.text_at(50, y, QString::number(port.port) + kind);
    if (!tag.isEmpty()) {
        const QString file = existing_port_file(st.project_folder(), sys.DevNr, port.port, false);
        if (!file.isEmpty())
            c.text_at(70, y, Portdatei_Name_lesen(file, tag));
    }
    c.print_line();
}

} // namespace

bool PROJECT_Daten_drucken(const KorvexState& st, const QString& project_name, const QImage& logo, QWidget* parent)
{
    PrintCanvas c(st.Druck_Einst, parent);
    if (!c.begin())
        return false;
    c.set_reserve(kReserve);
    c.set_font_family(PrintCanvas::kDefaultFamily);

    c.set_font(8, false);
    c.print_line(QStringLiteral(" "));
    c.set_font(18, true);
    if (!c.is_monochrome())
        c.picture(logo, 170, 1, 20, 8);
    c.print(QStringLiteral("Kavelo Studio ") + text(9, QStringLiteral("Projekt")));
    c.set_font_size(12);
    c.print_line(QStringLiteral(" "));
    c.print(page_line(project_name, c.page()));
    c.set_font(8, false);
    c.print_line(QStringLiteral(" "));
    const int y0 = c.y_mm();

    c.set_font(10, true);
    c.text_at(0, y0 + 5, text(342, QStringLiteral("Nr :")));
    c.text_at(10, y0 + 5, QStringLiteral("NAME"));
    c.text_at(30, y0 + 5, QStringLiteral("IP"));
    c.text_at(60, y0 + 5, QStringLiteral("MASK"));
    c.text_at(90, y0 + 5, QStringLiteral("GATEWAY"));
    c.text_at(120, y0 + 5, QStringLiteral("CASCADE"));
    c.text_at(150, y0 + 5, QStringLiteral("ID"));
    c.line(0, y0 + 10, 190, y0 + 10);

    // Later pages: only the page line, the rows go on at 15.
    c.set_page_header([&project_name](PrintCanvas& p) {
        p.set_font(12, true);
        p.print(page_line(project_name, p.page()));
    });

    const QString catalogue = st.catalogue();
    bool first = true;
    for (int k = 1; k <= st.projekt.upper() && c.ok(); ++k) {
        const SYS_Datensatz& sys = st.projekt.sys(k);
        if (!sys.live())
            continue;
        double y;
        if (first) {
            y = y0 + 12;
            first = false;
        } else {
            y = c.y_mm() + 1;
            if (c.break_page_if_due(y))
                y = 15;
        }
        c.set_font(12, true);
        c.text_at(0, y, QString::number(sys.DevNr));
        c.set_font(10, false);
        c.text_at(10, y, trim_blanks(sys.Name));
        c.print_line();
        const double y2 = c.y();

        const QString dhcp = QStringLiteral("-DHCP-");
        const bool by_dhcp = sys.DHCP == 1;
        c.text_at(30, y2, by_dhcp ? dhcp : sys.IP);
        c.text_at(60, y2, by_dhcp ? dhcp : sys.MASK);
        c.text_at(90, y2, by_dhcp ? dhcp : sys.GATE);
        c.text_at(120, y2, sys.Cascade_IP);
        c.text_at(150, y2, sys.Dev_ID);
        c.print_line();
        c.set_y(c.y() + 4);

        const QList<CataloguePort> ports = read_ports(catalogue, sys.Katalog_Nr);
        int tcp_count = 0;
        // The bottom is checked before every entry, also before the one that ends the list.
        for (qsizetype i = 0; i <= ports.size() && c.ok(); ++i) {
            if (c.break_page_if_due(c.y()))
                c.move_to(0, 15);
            if (i == ports.size())
                break;
            print_port(c, st, sys, ports[i], tcp_count);
        }
        c.set_y(c.y() + 8);
    }
    return c.end_doc();
}

bool print_project(KorvexState& st, const QString& project_name, const QImage& logo, QWidget* parent)
{
    if (!run_print_setup(st.Druck_Einst, parent))
        return false;
    QCoreApplication::processEvents();
    return PROJECT_Daten_drucken(st, project_name, logo, parent);
}

} // namespace kvl

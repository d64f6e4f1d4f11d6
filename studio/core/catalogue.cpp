/*
 * Answers questions about device types from the INI catalogue, and names and identifies the port
 * files of a project. Catalogue lookups go through catalogue_value, which trims what it reads; no
 * result is kept here, so callers hand in the catalogue path each time. A port value is one text
 * holding a kind word and numbers: read_ports works out kind and direction, while catalogue_number
 * takes the numbers out when they are wanted. An empty value ends a numbered list, and a missing
 * number reads as 0.
 */
#include "studio/core/catalogue.h"

#include "common/ini_file.h"
#include "common/records.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"

namespace kvl {

QString catalogue_file(const QString& app_path, const QString& dev_name)
{
    return path_join(app_path, trim_blanks(dev_name));
}

QString catalogue_value(const QString& catalogue, const QString& section, const QString& key)
{
    return trim_blanks(INI_lesen(catalogue, section, key));
}

QList<CatalogueDevice> read_device_list(const QString& catalogue)
{
    QList<CatalogueDevice> list;
    // Stops at 32767, the largest 16-bit number, should no key be empty. The first gap ends the
    // list: keys 1, 2 and 4 give two devices.
    for (int n = 1; n < 32768; ++n) {
        const QString v = catalogue_value(catalogue, QStringLiteral("DEVICES"), QString::number(n));
        if (v.isEmpty())
            break;
        list.append({n, v});
    }
    return list;
}

PortKind port_kind(const QString& value, PortKindOrder order)
{
    static constexpr PortKind kTcpFirst[] = {PortKind::RSC, PortKind::IRC, PortKind::REL, PortKind::TCP, PortKind::EIB};
    static constexpr PortKind kEibFirst[] = {PortKind::RSC, PortKind::IRC, PortKind::REL, PortKind::EIB, PortKind::TCP};
    // The first hit wins, so a value holding both RSC and TCP counts as RSC in either order.
    for (PortKind kind : order == PortKindOrder::TcpBeforeEib ? kTcpFirst : kEibFirst)
        if (value.contains(port_kind_name(kind)))
            return kind;
    return PortKind::None;
}

QString port_kind_name(PortKind kind)
{
    switch (kind) {
    case PortKind::RSC: return QStringLiteral("RSC");
    case PortKind::IRC: return QStringLiteral("IRC");
    case PortKind::REL: return QStringLiteral("REL");
    case PortKind::TCP: return QStringLiteral("TCP");
    case PortKind::EIB: return QStringLiteral("EIB");
    case PortKind::None: break;
    }
    return {};
}

bool port_bidirectional(const QString& value)
{
    // The comma is part of the test, so that the B in EIB does not count.
    return value.contains(QLatin1String(",B"));
}

QString port_file_tag(PortKind kind)
{
    switch (kind) {
    case PortKind::RSC:
    case PortKind::TCP: return QStringLiteral("RSC_");
    case PortKind::IRC: return QStringLiteral("IRC_");
    case PortKind::EIB: return QStringLiteral("EIB_");
    default: break;
    }
    return {};
}

quint32 port_kind_colour(PortKind kind)
{
    switch (kind) {
    // Red is the low byte: 0x0000FF is red and 0xC00000 a dark blue. A caller that needs RRGGBB
    // must swap the two ends.
    case PortKind::IRC: return 0x0000FF;
    case PortKind::REL: return 0x008000;
    case PortKind::TCP: return 0xC00000;
    case PortKind::EIB: return 0xFF8080;
    default: break;
    }
    return 0x000000;
}

QList<CataloguePort> read_ports(const QString& catalogue, int katalog_nr)
{
    QList<CataloguePort> ports;
    const QString section = QString::number(katalog_nr);
    for (int i = 1; i <= kMaxPorts; ++i) {
        const QString v = catalogue_value(catalogue, section, QString::number(i));
        if (v.isEmpty())
            break;
        ports.append({i, v, port_kind(v), port_bidirectional(v)});
    }
    return ports;
}

int port_loop_end(const QString& catalogue, int katalog_nr)
{
    // Works because read_ports leaves no gaps: three ports give 4, none gives 1, all 22 give 23.
    return int(read_ports(catalogue, katalog_nr).size()) + 1;
}

qint16 number_at_start(const QString& text)
{
    int p = 0;
    while (p < text.size() && text.at(p) == QLatin1Char(' '))
        ++p;
    qint64 n = 0;
    bool any = false;
    // isDigit also accepts digits of other scripts; the limit of 128 keeps those out, since
    // subtracting '0' is right for ASCII digits only.
    while (p < text.size() && text.at(p).isDigit() && text.at(p).unicode() < 128) {
        n = n * 10 + (text.at(p).unicode() - '0');
        any = true;
        // Tested after each digit, so n stays small however long the run of digits is: 32767
        // passes, 32768 gives 0.
        if (n > 32767)
            return 0;
        ++p;
    }
    return any ? qint16(n) : qint16(0);
}

// Hands the text after the first or second delimiter to number_at_start. With "," the value
// "RSC,200,50" gives 200 for index 1 and 50 for index 2; any index but 1 is treated as 2.
qint16 catalogue_number(const QString& value, const QString& delimiter, int index)
{
    // indexOf finds an empty text at position 0, which would make the start of the value pass for
    // the number wanted.
    if (delimiter.isEmpty())
        return 0;
    const int p1 = value.indexOf(delimiter);
    if (p1 < 0)
        return 0;
    if (index == 1)
        return number_at_start(value.mid(p1 + delimiter.size()));
    const int p2 = value.indexOf(delimiter, p1 + 1);
    if (p2 < 0)
        return 0;
    return number_at_start(value.mid(p2 + delimiter.size()));
}

qint16 Geraeteliste_Zahl_lesen(const QString& catalogue, const QString& section, const QString& key, int index,
                               const QString& delimiter)
{
    return catalogue_number(catalogue_value(catalogue, section, key), delimiter, index);
}

DeviceCapabilities read_capabilities(const QString& catalogue, int katalog_nr)
{
    const QString s = QString::number(katalog_nr);
    DeviceCapabilities c;
    c.cml = catalogue_value(catalogue, s, QStringLiteral("101")).contains(QLatin1String("CML"));
    c.mac = catalogue_value(catalogue, s, QStringLiteral("102")).contains(QLatin1String("MAC"));
    c.vari = catalogue_value(catalogue, s, QStringLiteral("103")).contains(QLatin1String("VARI"));
    c.fmac = catalogue_value(catalogue, s, QStringLiteral("201")).contains(QLatin1String("FMAC"));
    c.imac = catalogue_value(catalogue, s, QStringLiteral("202")).contains(QLatin1String("IMAC"));
    c.tpan = catalogue_value(catalogue, s, QStringLiteral("301")).contains(QLatin1String("TPAN"));
    c.cf_card = Val(catalogue_value(catalogue, s, QStringLiteral("CF_Card")));
    c.transfer_using = Val(catalogue_value(catalogue, s, QStringLiteral("Transfer_using")));
    c.datafiles = catalogue_value(catalogue, s, QStringLiteral("Datafiles"));
    c.pic_bmp = catalogue_value(catalogue, s, QStringLiteral("PicBMP"));
    c.descript1 = catalogue_value(catalogue, s, QStringLiteral("Descript1"));
    c.descript2 = catalogue_value(catalogue, s, QStringLiteral("Descript2"));
    return c;
}

QString port_file_name(int dev_nr, int port, bool input_view)
{
    return QString::number(dev_nr) + QLatin1Char('_') + QString::number(port) + (input_view ? QStringLiteral(".in") : QStringLiteral(".out"));
}

QString port_file_path(const QString& project_folder, int dev_nr, int port, bool input_view)
{
    return path_join(project_folder, port_file_name(dev_nr, port, input_view));
}

QString existing_port_file(const QString& project_folder, int dev_nr, int port, bool input_view)
{
    return find_file_nocase(project_folder, port_file_name(dev_nr, port, input_view));
}

// Reads both layouts from the same bytes, so maker and eib_project overlap from 0 on. Which set
// means something is known only once a tag has been compared, as Portdatei_Name_lesen does.
PortFileHeader PortFileHeader::read(const QByteArray& record)
{
    RecordReader r(record);
    PortFileHeader h;
    h.maker = r.seek(0).text(30);
    h.model = r.seek(63).text(30);
    h.tag = r.seek(195).text_raw(4);
    h.eib_project = r.seek(0).text(65);
    h.eib_revision = r.seek(65).text(10);
    h.eib_tag = r.seek(177).text_raw(4);
    return h;
}

QString PortFileHeader::function_name(const QByteArray& record)
{
    return RecordReader(record).text(30);
}

// An empty result means no readable record or another tag. A file with the right tag but blank
// names still gives the two blanks between them, so emptiness can serve as the test for the kind.
QString Portdatei_Name_lesen(const QString& path, const QString& kind)
{
    const auto rec = read_record(path, PortFileHeader::kSize, 1);
    if (!rec)
        return {};
    const PortFileHeader h = PortFileHeader::read(*rec);
    if (kind == QLatin1String("EIB_"))
        return h.eib_tag == kind ? trim_blanks(h.eib_project) + QStringLiteral("  ") + trim_blanks(h.eib_revision)
                                 : QString();
    return h.tag == kind ? trim_blanks(h.maker) + QStringLiteral("  ") + trim_blanks(h.model) : QString();
}

} // namespace kvl

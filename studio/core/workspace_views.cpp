/*
 * Builds plain models for the system, port, property, operation and transfer pages from the
 * project and the device catalogue, leaving the widgets to the caller. The page functions look up
 * the system by index, read the catalogue by its Katalog_Nr and return a model with valid false
 * when no system is found. System_Ansicht_aktualisieren and Ports_anzeigen also set
 * Projekt_geaendert, so showing those pages marks the project as changed.
 */
#include "studio/core/workspace_views.h"

#include "common/text_utils.h"
#include "common/utilities.h"

#include <QDir>

namespace kvl {

const char* const kRelayName = " <<System-Relais>> ";

namespace {

// An empty catalogue entry must stay an empty path; joining it would yield the program folder
// instead.
QString picture_path(const KorvexState& st, int katalog_nr)
{
    QString pic = catalogue_value(st.catalogue(), QString::number(katalog_nr), QStringLiteral("PicBMP"));
    if (pic.isEmpty())
        return {};
    pic.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path_join(st.App_Pfad, pic);
}

// Refuses index 0 and negatives before asking valid_index. The result points at the project's own
// element, not a copy.
const SYS_Datensatz* chosen(const KorvexState& st, int sys_index)
{
    if (sys_index < 1 || !st.projekt.valid_index(sys_index))
        return nullptr;
    return &st.projekt.sys(sys_index);
}

} // namespace

SystemViewModel System_Ansicht_aktualisieren(KorvexState& st)
{
    SystemViewModel m;
    Projekt_Daten& p = st.projekt;
    if (p.upper() < 1)
        return m;
    m.refreshed = true;
    st.Projekt_geaendert = 1;
    int shown = 0, marked = 0;
    // Runs on after the five slots are full, because live and marked also count systems outside
    // the window. With start 3 and nine live systems, the slots show 3 to 7 while live is 9.
    for (int j = 1; j <= p.upper(); ++j) {
        const SYS_Datensatz& s = p.sys(j);
        if (!s.live())
            continue;
        ++m.live;
        if (s.Markiert > 0)
            ++marked;
        if (j >= st.SYS_Anzeige_Start && shown < kSystemSlots) {
            SystemSlotView& v = m.slot_views[size_t(shown)];
            ++shown;
            v.visible = true;
            v.marked = s.Markiert > 0;
            v.index = j;
            v.typ = trim_blanks(s.Dev_ID);
            v.name = trim_blanks(s.Name);
            v.picture = picture_path(st, s.Katalog_Nr);
        }
    }
    m.delete_visible = marked > 0;
    if (st.AutoCascade_aktiv > 0)
        AutoCascade_IP_setzen(p);
    return m;
}

int system_scroll_down(const KorvexState& st)
{
    // Caps the start at one past the last element: with upper 4 and start 9, the search begins
    // from 5.
    return st.projekt.previous_live(std::min(st.SYS_Anzeige_Start, st.projekt.upper() + 1));
}

int system_scroll_up(const KorvexState& st, int counter)
{
    // Five or fewer live systems fit the slots, so there is nothing to scroll. 0 can mean "no
    // move" because systems count from 1.
    if (counter <= kSystemSlots)
        return 0;
    for (int k = std::max(st.SYS_Anzeige_Start + 1, 1); k <= st.projekt.upper(); ++k)
        if (st.projekt.sys(k).live())
            return k;
    return 0;
}

PortPageModel Ports_anzeigen(KorvexState& st, int sys_index, bool input_view)
{
    PortPageModel m;
    const SYS_Datensatz* s = chosen(st, sys_index);
    if (!s)
        return m;
    m.valid = true;
    st.Projekt_geaendert = 1;
    const QString cat = st.catalogue();
    const QList<CataloguePort> ports = read_ports(cat, s->Katalog_Nr);
    m.ports = int(ports.size());
    for (const CataloguePort& port : ports) {
        // The row follows the port number, not the list position, so catalogue ports must be
        // numbered 1 to kPortRows.
        PortRowView& r = m.rows[size_t(port.port - 1)];
        r.visible = true;
        r.number = port.port;
        r.kind = port.kind;
        r.file = port_file_path(st.project_folder(), s->DevNr, port.port, input_view);
        if (port.kind == PortKind::None)
            continue; // only the number
        r.kind_label = port_kind_name(port.kind);
        r.kind_colour = port_kind_colour(port.kind);
        // The name is read from the file found here and stays empty without one, whereas r.file is
        // set either way.
        const QString existing = existing_port_file(st.project_folder(), s->DevNr, port.port, input_view);
        auto file_name = [&](const QString& kind) {
            return existing.isEmpty() ? QString() : Portdatei_Name_lesen(existing, kind);
        };
        if (input_view && !port.bidirectional)
            continue; // number and kind only
        if (port.kind == PortKind::REL) {
            r.name_visible = true;
            r.name = QString::fromLatin1(kRelayName);
            r.name_grey = true;
            r.bearbeiten = true;
            continue;
        }
        r.name_visible = true;
        r.name = file_name(input_view ? QStringLiteral("RIN_") : port_file_tag(port.kind));
        r.neu = r.biblio = r.bearbeiten = r.loesch = true;
        r.ip = !input_view && port.kind == PortKind::TCP;
    }
    // The loop ends at the first empty key: index ports + 1.
    m.scrollbar_visible = m.ports + 1 > 10;
    return m;
}

PropertyPageModel Eigenschaften_anzeigen(const KorvexState& st, int sys_index)
{
    PropertyPageModel m;
    const SYS_Datensatz* s = chosen(st, sys_index);
    if (!s)
        return m;
    const DeviceCapabilities c = read_capabilities(st.catalogue(), s->Katalog_Nr);
    m.valid = true;
    m.macros = c.mac;
    m.emails = c.cml;
    m.variables = c.vari;
    return m;
}

OperationPageModel Bedienung_anzeigen(const KorvexState& st, int sys_index)
{
    OperationPageModel m;
    const SYS_Datensatz* s = chosen(st, sys_index);
    if (!s)
        return m;
    const DeviceCapabilities c = read_capabilities(st.catalogue(), s->Katalog_Nr);
    m.valid = true;
    m.frames = {c.imac, c.fmac, c.tpan};
    return m;
}

TransferPageModel Transfer_anzeigen(const KorvexState& st, int sys_index)
{
    TransferPageModel m;
    const SYS_Datensatz* s = chosen(st, sys_index);
    if (!s)
        return m;
    const DeviceCapabilities c = read_capabilities(st.catalogue(), s->Katalog_Nr);
    m.valid = true;
    // The page stays valid here, with its three transfer ways disabled, so the caller can tell
    // this from no system chosen.
    if (!(c.transfer_using > 0)) {
        m.no_transfer_message = true;
        return m;
    }
    m.enabled = {c.cf_card > 0, true, true};
    return m;
}

int tcp_port_number(const KorvexState& st, int sys_index, int port)
{
    const SYS_Datensatz* s = chosen(st, sys_index);
    if (!s)
        return 0;
    int n = 0;
    for (const CataloguePort& p : read_ports(st.catalogue(), s->Katalog_Nr)) {
        // Counts before comparing, so the port asked for includes itself. If ports 2 and 5 are the
        // TCP ports, port 5 gives 2 and port 3 gives 0.
        if (p.kind == PortKind::TCP)
            ++n;
        if (p.port == port)
            return p.kind == PortKind::TCP ? n : 0;
    }
    return 0;
}

QString transfer_file_pattern(const SYS_Datensatz& s)
{
    // The underscore after the number keeps device 1 from also matching files of device 12.
    const QString d = QString::number(s.DevNr);
    if (trim_blanks(s.Dev_ID) == QLatin1String("KVLEIB1"))
        return d + QStringLiteral("_*.out");
    return d + QStringLiteral("_*.*");
}

QStringList list_folder(const QString& folder, const QString& pattern)
{
    QStringList names = list_files_nocase(folder, pattern);
    // Reduced to bare names before sorting, so the folder part cannot affect the order.
    for (QString& n : names)
        n = Dateiname_aus_Pfad(QDir::fromNativeSeparators(n));
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace kvl

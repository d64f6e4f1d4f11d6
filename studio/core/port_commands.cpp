/*
 * Works out what a port of a project system is and which files belong to it. port_target comes
 * first: it joins the system record, the catalogue entry and the port file into one PortTarget,
 * from which the row limits and the library dialog are then derived without reading the catalogue
 * again. same_file and copy_file_atomic need no target and work on plain paths.
 */
#include "studio/core/port_commands.h"

#include <QFile>
#include <QFileInfo>

#include "common/language.h"
#include "common/program_folders.h"
#include "common/project_files.h"
#include "common/records.h"
#include "common/regular_file.h"
#include "studio/core/korvex_state.h"

namespace kvl {

std::optional<PortTarget> port_target(const KorvexState& st, int sys_index, int port, bool input_view)
{
    if (!st.projekt.valid_index(sys_index))
        return std::nullopt;
    const SYS_Datensatz& s = st.projekt.sys(sys_index);
    // The port list ends at the first empty catalogue key, so a port behind a gap has no target.
    for (const CataloguePort& p : read_ports(st.catalogue(), s.Katalog_Nr)) {
        if (p.port != port)
            continue;
        PortTarget t;
        t.sys_index = sys_index;
        t.dev = s.DevNr;
        t.port = qint16(port);
        t.kind = p.kind;
        t.value = p.value;
        t.input_view = input_view;
        const QString existing = existing_port_file(st.project_folder(), s.DevNr, port, input_view);
        t.exists = !existing.isEmpty();
        // A file that exists keeps its own spelling, such as 12_3.OUT; otherwise this is the path
        // a new one would get, 12_3.out for device 12, port 3.
        t.file = t.exists ? existing : port_file_path(st.project_folder(), s.DevNr, port, input_view);
        return t;
    }
    return std::nullopt;
}

qint16 port_row_limit(const PortTarget& t)
{
    // For the value "RSC,200,B50" this is 200, and port_response_limit gives 50; a value without a
    // comma gives 0.
    return catalogue_number(t.value, QStringLiteral(","), 1);
}

qint16 port_response_limit(const PortTarget& t)
{
    return catalogue_number(t.value, QStringLiteral("B"), 1);
}

PortLibraryDialog port_library_dialog(const Programm_Pfade& folders, const PortTarget& t)
{
    PortLibraryDialog d;
    switch (t.kind) {
    case PortKind::IRC:
        d = {215, text(215, QStringLiteral("Brasko IR Code-Datei wählen")), folders.IRC,
             QStringLiteral("Kavelo IRC           *.IRC|*.IRC"), QStringLiteral("IRC_")};
        break;
    case PortKind::EIB:
        d = {917, text(917, QStringLiteral("Brasko EIB-Datei wählen")), folders.EIB,
             QStringLiteral("Kavelo EIB           *.EIB|*.EIB"), QStringLiteral("EIB_")};
        break;
    case PortKind::RSC:
    case PortKind::TCP:
        // The view is looked at only here; IRC and EIB ports get the same dialog for both.
        if (t.input_view)
            d = {0, QStringLiteral("Kavelo BIDI Datei laden"), folders.RSC,
                 QStringLiteral("Kavelo BIDI-Bibliothek      *.RIN|*.rin|Kavelo BIDI-Projektdatei   *.IN|*.IN"),
                 QStringLiteral("RIN_")};
        else
            d = {212, text(212, QStringLiteral("Brasko RS Code-Datei wählen")), folders.RSC,
                 QStringLiteral("Kavelo RSC           *.RSC|*.RSC"), QStringLiteral("RSC_")};
        break;
    default:
        break;
    }
    return d;
}

bool same_file(const QString& a, const QString& b)
{
    // canonicalFilePath resolves links and is empty for a missing file; without the test for
    // empty, two missing files would pass as the same.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

WriteResult copy_file_atomic(const QString& source, const QString& target)
{
    // A port file holds a header and at most 32,767 rows; the bound its readers take. In pieces,
    // written beside and renamed: megabytes are never held at once.
    QFile in;
    if (const Result<void> opened = open_regular_file(in, source); !opened)
        return Failure{opened.error()};
    if (const Result<void> copied = copy_open_file(in, source, target, record_file_bound(kPortFileRecordBytes, 1)); !copied)
        return Failure{copied.error()};
    return {};
}

qint16 catalogue_count(const KorvexState& st, int katalog_nr, const QString& key, int index)
{
    // The catalogue number is the section name, so the count belongs to the device type, not to a
    // single system.
    return Geraeteliste_Zahl_lesen(st.catalogue(), QString::number(katalog_nr), key, index, QStringLiteral(","));
}

} // namespace kvl

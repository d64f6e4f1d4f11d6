/*
 * Fills the choice lists of the command dialog from the port catalogue and from the files of a
 * project folder. Port lists and the EIB test both go through port_values and designer_port_kind,
 * so they agree on which ports exist and what they are. The macro, e-mail and variable lists have
 * a fallback for missing files: a placeholder entry numbered 0, or the default names. Entries
 * carry a number next to their text, and for ports this is the number that PORT_LIST in
 * CommandFields expects.
 */
#include "command_designer/designer_lists.h"

#include "command_designer/command_builder.h"
#include "common/language.h"
#include "common/records.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "studio/core/catalogue.h"
#include "studio/events/event_files.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace kvl {

namespace {

// Catalogue values of the port keys "1", "2", ... up to the first empty one.
QStringList port_values(const QString& catalogue, int katalog_nr)
{
    QStringList values;
    if (catalogue.isEmpty())
        return values;
    const QString section = QString::number(katalog_nr);
    for (int key = 1;; ++key) {
        const QString v = catalogue_value(catalogue, section, QString::number(key));
        // The first gap ends the list: with keys 1, 2 and 4 filled, only 1 and 2 are returned.
        if (v.isEmpty())
            break;
        values << v;
    }
    return values;
}

QString numbered(const QString& text, int port)
{
    return text + QStringLiteral("  (") + QString::number(port) + QLatin1Char(')');
}

// The designer's lists test EIB before TCP.
PortKind designer_port_kind(const QString& value)
{
    return port_kind(value, PortKindOrder::EibBeforeTcp);
}

} // namespace

QList<ListEntry> port_entries(const QString& catalogue, int katalog_nr, int list_index)
{
    QList<ListEntry> entries;
    const QStringList values = port_values(catalogue, katalog_nr);
    for (int i = 0; i < values.size(); ++i) {
        // Works because port_values has no gaps, so position 0 is key "1".
        const int port = i + 1;
        QString t;
        switch (designer_port_kind(values[i])) {
        case PortKind::RSC: t = numbered(text(722, QStringLiteral("RS232/422")), port); break;
        case PortKind::IRC:
            // List 3 supplies the port of ADD_STRING_SEND. The entry is marked with "--" there but
            // still carries its port number.
            t = list_index == 3 ? numbered(QStringLiteral("--") + text(725, QStringLiteral("nicht für IRC-Port")), port)
                                : numbered(text(723, QStringLiteral("Infrarot")), port);
            break;
        case PortKind::REL:
            // Outside list 0 the entry is a single blank instead of being left out, so it still
            // carries its port.
            t = list_index == 0 ? QStringLiteral("<<") + text(724, QStringLiteral("System-Relais")) + QStringLiteral(">>")
                                : QStringLiteral(" ");
            break;
        case PortKind::EIB:
            t = list_index == 0 ? text(948, QStringLiteral("EIB-System")) : QStringLiteral(" ");
            break;
        case PortKind::TCP: t = QStringLiteral("TCP/IP-Port  (") + QString::number(port) + QLatin1Char(')'); break;
        // Skips the entry but not the number: if port 2 has no kind, port 3 is still listed as 3.
        case PortKind::None: continue;
        }
        entries.append({t, port});
    }
    return entries;
}

bool has_eib_port(const QString& catalogue, int katalog_nr)
{
    const QStringList values = port_values(catalogue, katalog_nr);
    return std::any_of(values.begin(), values.end(),
                       [](const QString& v) { return designer_port_kind(v) == PortKind::EIB; });
}

QStringList command_mode_entries(bool eib)
{
    // The order must match COMMAND_MODE in append_port_out, counted from 1: TO_VAL, TO_VV,
    // TO_SETVAR here, and TO, ON, OFF, TOTALOFF below.
    if (eib)
        return {text(949, QStringLiteral("Sende direkten Wert")), text(950, QStringLiteral("Sende Variablen-Wert")),
                text(951, QStringLiteral("Setze Variable auf Wert"))};
    return {text(726, QStringLiteral("Tasten")) + QStringLiteral("           [TOGGLE]"),
            text(727, QStringLiteral("Einschalten")) + QStringLiteral("    [ON]"),
            text(728, QStringLiteral("Ausschalten")) + QStringLiteral("   [OFF]"),
            text(729, QStringLiteral("Total -AUS-")) + QStringLiteral("    [TOTALOFF]")};
}

PortFileInfo read_port_file(const QString& project_folder, const QString& prefix, int port)
{
    PortFileInfo info;
    // Each early exit returns the empty info, so a caller cannot tell a missing file from one
    // without functions.
    if (project_folder.isEmpty() || port <= 0)
        return info;
    const QString path = find_file_nocase(project_folder, prefix + QString::number(port) + QStringLiteral(".OUT"));
    if (path.isEmpty() || QFileInfo(path).size() <= 200)
        return info;
    const QList<QByteArray> records = read_all_records(path, PortFileHeader::kSize);
    if (records.isEmpty())
        return info;
    const PortFileHeader head = PortFileHeader::read(records[0]);
    // The first record is the header, and its tag decides how much is taken: these three give
    // labels and functions, an EIB file only functions, others nothing.
    const bool port_file =
        head.tag == QLatin1String("RSC_") || head.tag == QLatin1String("IRC_") || head.tag == QLatin1String("REL_");
    if (port_file) {
        info.maker = head.maker;
        info.model = head.model;
    } else if (head.eib_tag != QLatin1String("EIB_")) {
        return info;
    }
    // Starts at 1 to skip the header record.
    for (qsizetype i = 1; i < records.size(); ++i)
        info.functions << PortFileHeader::function_name(records[i]);
    return info;
}

QString placeholder(int text_no, const QString& german)
{
    return QStringLiteral("<<-") + text(text_no, german) + QStringLiteral("->>");
}

QString function_placeholder()
{
    return placeholder(721, QStringLiteral("keine Funktionen vorhanden"));
}

QList<ListEntry> macro_entries(const QString& project_folder, const QString& prefix)
{
    QList<ListEntry> entries;
    for (const EventFileEntry& e : in_order(scan_macro_files(project_folder, prefix), ListOrder::Name))
        entries.append({rtrim_blanks(e.name), e.number});
    // Number 0 separates the placeholder from a real macro.
    if (entries.isEmpty())
        entries.append({placeholder(674, QStringLiteral("keine Makro Dateien vorhanden")), 0});
    return entries;
}

QList<ListEntry> email_entries(const QString& project_folder, const QString& prefix)
{
    QList<ListEntry> entries;
    for (const EventFileEntry& e : in_order(scan_email_files(project_folder, prefix), ListOrder::Name))
        entries.append({rtrim_blanks(e.name), e.number});
    if (entries.isEmpty())
        entries.append({placeholder(673, QStringLiteral("keine Email Dateien vorhanden")), 0});
    return entries;
}

QStringList variable_names(const QString& project_folder, const QString& prefix)
{
    // Folder, file and load must all succeed; if one fails, control drops to the default names, so
    // the caller gets a list either way.
    if (!project_folder.isEmpty()) {
        const QString path = find_file_nocase(project_folder, prefix + QStringLiteral("VARI.DAT"));
        if (!path.isEmpty())
            if (Result<QStringList> names = VARI_Datei_laden(path, kVariableCount))
                return *names;
    }
    return default_variable_names(kVariableCount);
}

} // namespace kvl

#pragma once
#include "studio/code_libraries/port_file.h"
#include "studio/events/file_write.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvl {

// The names of a relay port, kept in its port file: an RSC_Header with the maker
// "<<System-Relais>>", the number of relays at 193 and the tag "REL_", then one row per relay
// holding only its Funktions-Name.
inline const QByteArray kRelTag = QByteArrayLiteral("REL_");
inline const QString kRelayMaker = QStringLiteral("<<System-Relais>>");

// "Relais k".
QString default_relay_name(int k);

enum class RelayFileKind { Missing, // no file: the default names
                           Relay,   // a relay file: its names
                           Foreign  // a file of another kind: the default names, kept until replaced
};
struct RelayNames {
    RelayFileKind kind = RelayFileKind::Missing;
    QStringList names; // always n entries
};
// The names of relays 1..n as the editor shows them: rows the file lacks are empty names.
RelayNames read_relay_names(const QString& path, int n);

// Record 1 of a relay file for n relays, and one relay's row.
RSC_Header relay_header(int n);
Port_Zeile relay_row(const QString& name);
// Writes the header and one row per name over the file (atomically). With `keep_tail` the
// records behind the names stay as they were.
WriteResult write_relay_names(const QString& path, const QStringList& names, bool keep_tail);

} // namespace kvl

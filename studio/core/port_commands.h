#pragma once
#include <QString>
#include <optional>

#include "common/atomic_file.h"
#include "studio/core/catalogue.h"

namespace kvl {

struct KorvexState;
struct Programm_Pfade;

// One row of the port page as its commands see it: the system chosen, the port, its kind,
// its catalogue value and its port file in the current view.
struct PortTarget {
    int sys_index = 0;
    qint16 dev = 0;
    qint16 port = 0;
    PortKind kind = PortKind::None;
    QString value; // catalogue value, e.g. "TCP,50,B20"
    bool input_view = false;
    QString file; // the port file: the existing one (found without case), else the built name
    bool exists = false;
};
// The row `port` of system sys_index (chooser item data); nothing when no such system or port.
std::optional<PortTarget> port_target(const KorvexState& st, int sys_index, int port, bool input_view);

// The port's RS-232 row limit or relay count (first number after ","), its response row limit
// (first number after "B").
qint16 port_row_limit(const PortTarget& t);
qint16 port_response_limit(const PortTarget& t);

// The open dialog of the library command of a row: title (text number, 0 = none), folder, filter,
// and the tag that names the copied file on the row.
struct PortLibraryDialog {
    int title_number = 0;
    QString title;
    QString folder;
    QString filter;
    QString tag;
};
PortLibraryDialog port_library_dialog(const Programm_Pfade& folders, const PortTarget& t);

// True when a and b name the same existing file (canonical paths).
bool same_file(const QString& a, const QString& b);
// Copies source over target through the atomic writer; the result says why it failed.
WriteResult copy_file_atomic(const QString& source, const QString& target);

// A number of the catalogue section of a device type: the index-th number after "," of key.
qint16 catalogue_count(const KorvexState& st, int katalog_nr, const QString& key, int index);

} // namespace kvl

#pragma once
#include "studio/core/project_file.h"
#include "studio/events/variable_file.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace kvl {

// One entry of a designer list: its text and the number it carries.
struct ListEntry {
    QString text;
    int number = 0;
    bool operator==(const ListEntry&) const = default;
};

// Entries of PORT_LIST(list_index) (0..3) for the catalogue section katalog_nr; number = port.
// Reads keys "1", "2", ... up to the first empty one.
QList<ListEntry> port_entries(const QString& catalogue, int katalog_nr, int list_index);
// True when any port of the type is an EIB port (PORT_Modus "EIB").
bool has_eib_port(const QString& catalogue, int katalog_nr);
// The four normal or three EIB output modes of COMMAND_MODE.
QStringList command_mode_entries(bool eib);

// What a port file of the project folder offers: maker and model labels and the function names.
struct PortFileInfo {
    QString maker;
    QString model;
    QStringList functions; // record 2.. names (EIB rows too); empty when not read
};
// Reads "<folder>/<prefix><port>.OUT" (found without case); files of 200 bytes or less are not read.
PortFileInfo read_port_file(const QString& project_folder, const QString& prefix, int port);
QString placeholder(int text_no, const QString& german);
// Placeholder of an empty function list.
QString function_placeholder();

// Macro list: the macros of scan_macro_files (studio/events/event_files.h) in name order;
// placeholder (number 0) when there is none or project_folder is empty.
QList<ListEntry> macro_entries(const QString& project_folder, const QString& prefix);
// E-mail list: the e-mails of scan_email_files in name order; placeholder when none.
QList<ListEntry> email_entries(const QString& project_folder, const QString& prefix);

// 512 variable names of "<prefix>VARI.DAT" when it holds exactly 512 records, else the default
// names (default_variable_name of studio/events/variable_file.h).
constexpr int kVariableCount = 512;
QStringList variable_names(const QString& project_folder, const QString& prefix);

} // namespace kvl

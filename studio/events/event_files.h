#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace kvl {

// One macro or e-mail file of a system in the project folder, as the list windows and the
// command-syntax designer show it.
struct EventFileEntry {
    QString name;      // the whole name field: 93 (macro) or 120 (e-mail) characters, blank-padded
    int number = 0;    // read from the file name
    QString file_name; // the file's real name in the project folder
    bool operator==(const EventFileEntry&) const = default;
};

// The macros of a system: "<prefix>0*.mac" .. "<prefix>9*.mac" (case ignored) longer than 200
// bytes whose record 1 carries "MAC_"; start, end, input and radio files never match.
QList<EventFileEntry> scan_macro_files(const QString& project_folder, const QString& prefix);
// The e-mails of a system: "<prefix>*.cml" longer than 100 bytes with "CML_" in record 10.
// Files that cannot be read are left out.
QList<EventFileEntry> scan_email_files(const QString& project_folder, const QString& prefix);

// The decimal number at the start of the up to five characters after the prefix; 0 when none.
int event_file_number(const QString& file_name, const QString& prefix);
// True when the file is the project file of its number: "<prefix><n>.<extension>" with n in
// 0..32000 written without leading zeros (case ignored). Other files ("12_07.mac") are opened
// under the first free number.
bool is_numbered_event_file(const QString& file_name, const QString& prefix, const QString& extension);

// The two orders of the list windows. Name order: names without regard to case, equal names
// by number; number order: numbers, equal numbers by name. Then by file name.
enum class ListOrder { Name,
                       Number };
QList<EventFileEntry> in_order(QList<EventFileEntry> entries, ListOrder order);
// "(n)<Tab><name field>" or "n<Tab><name trimmed>".
QString list_entry_text(const EventFileEntry& entry, ListOrder order);

// The prefix of a system's files: the device number and "_".
QString device_prefix(qint16 dev);

// The project file of a macro: "<dev>_START.mac" for 32001, "<dev>_END.mac" for 32002, else
// "<dev>_<nr>.mac"; an existing file whose name differs only in case is taken instead. "" when
// nr names no macro (outside 0..32002).
QString macro_project_file(const QString& project_folder, qint16 dev, int nr);
// The other files of a system, an existing file whose name differs only in case taken instead:
// "<dev>_INPUT.mac", "<dev>_FUNK.mac" and "<dev>_VARI.DAT".
QString input_event_file(const QString& project_folder, qint16 dev);
QString radio_event_file(const QString& project_folder, qint16 dev);
QString variable_name_file(const QString& project_folder, qint16 dev);
// "<dev>_<nr>.cml" likewise; "" outside 0..32000.
QString email_project_file(const QString& project_folder, qint16 dev, int nr);
// The lowest n in 0..last (32000) for which "<dev>_<n>.<extension>" does not exist (case
// ignored); nullopt when all exist.
std::optional<int> first_free_number(const QString& project_folder, qint16 dev, const QString& extension,
                                     int last = 32000);

// Library names: the name trimmed, cut to 93 (macro) or 120 (e-mail) characters, trimmed again
// and made file-safe, then " Ver_" and the lowest n in 0..last whose file is missing or at most
// 10 bytes long. nullopt when every number is taken.
constexpr int kLastLibraryVersion = 999999;
std::optional<QString> macro_library_file(const QString& folder, const QString& name,
                                          int last = kLastLibraryVersion);
std::optional<QString> email_library_file(const QString& folder, const QString& name,
                                          int last = kLastLibraryVersion);

} // namespace kvl

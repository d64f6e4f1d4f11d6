/*
 * Finds the macro and e-mail files that belong to one device in a project folder and builds the
 * paths under which such files are opened or saved. A scan lists candidate names by prefix and
 * extension, drops files that are too small or carry the wrong tag, and returns entries that
 * in_order sorts and list_entry_text turns into list lines. The path functions start from the same
 * device prefix and prefer an existing file that differs only in case. No state is kept between
 * calls, so a list reflects the folder at the moment of the scan.
 */
#include "studio/events/event_files.h"

#include "common/library_names.h"
#include "common/records.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "studio/events/email_file.h"
#include "studio/events/events_state.h"
#include "studio/events/macro_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace kvl {

namespace {

// Names of the folder's files "<prefix>*.<extension>" (case ignored), in name order; with
// `digit_first` only those whose character after the prefix is a digit.
QStringList matching_files(const QString& folder, const QString& prefix, const QString& extension, bool digit_first)
{
    QStringList names;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return names;
    for (const QString& n : list_files_nocase(folder, prefix + QStringLiteral("*.") + extension)) {
        // The size test must come first, because a name no longer than the prefix has no character
        // to look at. isDigit also accepts digits of other scripts, which event_file_number would
        // not read, hence the limit to codes below 128.
        if (digit_first && !(n.size() > prefix.size() && n.at(prefix.size()).isDigit() &&
                             n.at(prefix.size()).unicode() < 128))
            continue;
        names << n;
    }
    return names;
}

// Compares the whole name fields, padding included; a result of 0 leaves the decision to the
// caller's next criterion.
int compare_names(const EventFileEntry& a, const EventFileEntry& b)
{
    return QString::compare(a.name, b.name, Qt::CaseInsensitive);
}

// The second trim removes a blank that the cut can leave at the end, for example when character 93
// of a macro name falls between two words.
QString library_base(const QString& name, int width)
{
    return Dateiname_bereinigen(trim_blanks(trim_blanks(name).left(width)));
}

} // namespace

// The caller must already have matched the prefix; only its length is used here. With prefix
// "12_", "12_345.mac" gives the piece "345.m" and so 345. Five digits give at most 99999, so the
// sum cannot overflow an int.
int event_file_number(const QString& file_name, const QString& prefix)
{
    const QString head = file_name.mid(prefix.size(), 5);
    int n = 0;
    for (const QChar c : head) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

bool is_numbered_event_file(const QString& file_name, const QString& prefix, const QString& extension)
{
    const int n = event_file_number(file_name, prefix);
    if (n > kMaxEventNumber)
        return false;
    // Rebuilding the name from the number and comparing catches what the number alone hides:
    // "12_START.mac" reads as 0 but is not "12_0.mac", and "12_320001.mac" reads as 32000 because
    // only five characters are taken.
    const QString canonical = prefix + QString::number(n) + QLatin1Char('.') + extension;
    return file_name.compare(canonical, Qt::CaseInsensitive) == 0;
}

// Numbers need not be unique in the result: "12_7.mac" and "12_07.mac" both give 7, so file_name
// is what identifies an entry.
QList<EventFileEntry> scan_macro_files(const QString& project_folder, const QString& prefix)
{
    QList<EventFileEntry> entries;
    for (const QString& name : matching_files(project_folder, prefix, QStringLiteral("mac"), true)) {
        const QString path = QDir(project_folder).filePath(name);
        if (QFileInfo(path).size() <= 200)
            continue;
        // Records count from 1, and the header is record 1. A file that fails to read is skipped
        // without ending the scan.
        const Result<QByteArray> rec = read_record(path, MAC_Header::kSize, 1);
        if (!rec)
            continue;
        const MAC_Header head = MAC_Header::read(*rec);
        if (head.Kennung != QLatin1String("MAC_"))
            continue;
        entries.append({fixed_width(head.Name, MAC_Header::kNameWidth), event_file_number(name, prefix), name});
    }
    return entries;
}

QList<EventFileEntry> scan_email_files(const QString& project_folder, const QString& prefix)
{
    QList<EventFileEntry> entries;
    // No digit is demanded after the prefix here, so a valid e-mail file such as "12_X.cml" is
    // listed too, with number 0.
    for (const QString& name : matching_files(project_folder, prefix, QStringLiteral("cml"), false)) {
        const QString path = QDir(project_folder).filePath(name);
        if (QFileInfo(path).size() <= 100)
            continue;
        if (const Result<CML_Satz> first = read_email_name_record(path))
            entries.append({first->Text, event_file_number(name, prefix), name});
    }
    return entries;
}

QList<EventFileEntry> in_order(QList<EventFileEntry> entries, ListOrder order)
{
    // The exact, case-sensitive file name is the last criterion, so the order does not depend on
    // how the folder was listed. Subtracting the numbers cannot overflow, since scanned ones lie
    // in 0..99999.
    std::stable_sort(entries.begin(), entries.end(), [order](const EventFileEntry& a, const EventFileEntry& b) {
        int c = 0;
        if (order == ListOrder::Name) {
            c = compare_names(a, b);
            if (c == 0)
                c = a.number - b.number;
        } else {
            c = a.number - b.number;
            if (c == 0)
                c = compare_names(a, b);
        }
        if (c == 0)
            c = QString::compare(a.file_name, b.file_name);
        return c < 0;
    });
    return entries;
}

QString list_entry_text(const EventFileEntry& entry, ListOrder order)
{
    if (order == ListOrder::Name)
        return QLatin1Char('(') + QString::number(entry.number) + QStringLiteral(")\t") + entry.name;
    return QString::number(entry.number) + QLatin1Char('\t') + trim_blanks(entry.name);
}

QString device_prefix(qint16 dev)
{
    return QString::number(dev) + QLatin1Char('_');
}

namespace {

// Taking the existing file keeps a save from creating a second file beside it on a file system
// that distinguishes case.
QString project_file(const QString& folder, const QString& name)
{
    const QString existing = find_file_nocase(folder, name);
    return existing.isEmpty() ? path_join(folder, name) : existing;
}

} // namespace

QString macro_project_file(const QString& project_folder, qint16 dev, int nr)
{
    // The start and end numbers lie just above kMaxEventNumber, so they are tested before the
    // range. kNoFreeNumber (-1) falls through to the empty result, which callers must check before
    // using the path.
    QString name;
    if (nr == kStartMacroNr)
        name = device_prefix(dev) + QStringLiteral("START.mac");
    else if (nr == kEndMacroNr)
        name = device_prefix(dev) + QStringLiteral("END.mac");
    else if (nr >= 0 && nr <= kMaxEventNumber)
        name = device_prefix(dev) + QString::number(nr) + QStringLiteral(".mac");
    else
        return QString();
    return project_file(project_folder, name);
}

QString input_event_file(const QString& project_folder, qint16 dev)
{
    return project_file(project_folder, device_prefix(dev) + QStringLiteral("INPUT.mac"));
}

QString radio_event_file(const QString& project_folder, qint16 dev)
{
    return project_file(project_folder, device_prefix(dev) + QStringLiteral("FUNK.mac"));
}

QString variable_name_file(const QString& project_folder, qint16 dev)
{
    return project_file(project_folder, device_prefix(dev) + QStringLiteral("VARI.DAT"));
}

QString email_project_file(const QString& project_folder, qint16 dev, int nr)
{
    // The start and end numbers 32001 and 32002 exist for macros only and are refused here.
    if (nr < 0 || nr > kMaxEventNumber)
        return QString();
    return project_file(project_folder, device_prefix(dev) + QString::number(nr) + QStringLiteral(".cml"));
}

std::optional<int> first_free_number(const QString& project_folder, qint16 dev, const QString& extension, int last)
{
    const QString prefix = device_prefix(dev);
    // The folder is listed once and the names are kept case-folded, which spares a file lookup per
    // number. With 0, 1 and 3 present the result is 2. "12_07.mac" does not occupy 7, because only
    // the spelling without leading zeros is looked up.
    QSet<QString> taken;
    if (!project_folder.isEmpty())
        for (const QString& n : list_files_nocase(project_folder, prefix + QStringLiteral("*.") + extension))
            taken.insert(n.toCaseFolded());
    const QString suffix = (QLatin1Char('.') + extension).toCaseFolded();
    // The name looked up must be folded like the stored ones; the prefix holds only a number and
    // "_", so folding the suffix is enough. A negative last skips the loop and gives nullopt.
    for (int n = 0; n <= last; ++n)
        if (!taken.contains(prefix + QString::number(n) + suffix))
            return n;
    return std::nullopt;
}

std::optional<QString> macro_library_file(const QString& folder, const QString& name, int last)
{
    // The callback decides whether a version number is free; the e-mail variant below differs only
    // in name width, extension and this test.
    return versioned_library_path(folder, library_base(name, MAC_Header::kNameWidth), QStringLiteral(".mac"), last,
                                  [](const QString& p) { return MAC_Datei_vorhanden(p) == 0; });
}

std::optional<QString> email_library_file(const QString& folder, const QString& name, int last)
{
    return versioned_library_path(folder, library_base(name, CML_Satz::kTextWidth), QStringLiteral(".cml"), last,
                                  [](const QString& p) { return !EML_Datei_vorhanden(p); });
}

} // namespace kvl

// What copies or lists the files of a received folder: the studio's "Projekt exportieren", the
// card transfer, the FTP window's local listing and its "Einfügen", and the port page's copy of
// a library file. The folder holds what the input makes (files, links, FIFOs, folders, hard links,
// sparse files: fuzz::folder_entries); the first byte chooses the door.
#include "common/project_files.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "fuzz/fuzz_support.h"
#include "studio/core/port_commands.h"
#include "studio/core/project_commands.h"
#include "studio/core/project_file.h"
#include "transfer/card_transfer.h"
#include "transfer/ftp_local_browser.h"
#include "transfer/transfer_files.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

QByteArray bytes_of(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy is a regular file of its own with the bytes of its source.
void check_copy(const QString& source, const QString& target)
{
    check(is_regular_file(target, LinkRule::Refuse));
    check(bytes_of(source) == bytes_of(target));
}

// Nothing but regular files of their own lies in a folder that copies were written into.
void check_only_files(const QString& folder)
{
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        check(!fi.isSymLink() && fi.isFile());
}

void project_export(const QString& source, const QString& target_folder)
{
    Projekt_Daten project;
    SYS_Datensatz s;
    s.Name = QStringLiteral("System 12");
    s.DevNr = 12;
    project.append(s);
    ProjectFiles skipped;
    const WriteResult r =
        export_project(project, QStringLiteral("Haus"), source, QDir(target_folder).filePath(QStringLiteral("Haus.KVL")), &skipped);
    check(skipped.files.isEmpty());
    check_only_files(target_folder);
    if (!r.ok())
        return;
    // Names that differ in case only stand for one file in the target: the last one copied.
    const QStringList listed = export_files(source).files;
    for (const QString& name : listed) {
        int same = 0;
        for (const QString& other : listed)
            same += other.compare(name, Qt::CaseInsensitive) == 0;
        if (same == 1)
            check_copy(QDir(source).filePath(name), QDir(target_folder).filePath(name));
    }
    for (const QString& name : skipped.links + skipped.others + skipped.bad_names)
        check(!QFileInfo::exists(QDir(target_folder).filePath(name)));
}

void card(const QString& source, const QString& card, const QStringList& names)
{
    ProjectFiles skipped;
    qsizetype steps = 0;
    const WriteResult r = copy_to_card(source, 12, names, card, [&](qsizetype i) { check(i == steps++); }, &skipped);
    check_only_files(card);
    if (!r.ok())
        return;
    check(steps == names.size());
    // Each name on the card holds the last file copied there; what was left out (a link, a FIFO,
    // a name with a control character) is named and copies nothing.
    QMap<QString, QString> last;
    for (const QString& name : names) {
        const QString listed = trim_blanks(name);
        if (!is_transfer_file(name))
            continue;
        if (has_control_character(listed)) {
            check(skipped.bad_names.contains(listed));
            continue;
        }
        const QString from = QDir(source).filePath(listed);
        if (is_regular_file(from, LinkRule::Refuse))
            last[target_file_name(12, name)] = from;
    }
    for (auto at = last.cbegin(); at != last.cend(); ++at)
        check_copy(at.value(), QDir(card).filePath(at.key()));
}

void local_listing(const QString& source, const QString& target, Input& in)
{
    FtpLocalBrowser browser({FtpDrive{QStringLiteral("/"), QStringLiteral("/")}});
    browser.set_pattern(QString::fromUtf8(in.field()));
    check(browser.choose_folder(source));
    const QList<FtpPaneRow> rows = browser.rows(true, true);
    check(rows.size() >= browser.files().size() + browser.subfolders().size());
    QStringList copy_list;
    for (const FtpLocalBrowser::Entry& e : browser.files()) {
        check(QFileInfo(e.path).dir() == QDir(source));
        copy_list << e.path;
    }
    ProjectFiles skipped;
    const int copied = ftp_paste_files(copy_list, target, &skipped);
    check(copied >= 0 && copied <= copy_list.size());
    check_only_files(target);
    for (const QString& path : copy_list)
        if (is_regular_file(path, LinkRule::Refuse))
            check_copy(path, QDir(target).filePath(QFileInfo(path).fileName()));
    if (in.byte() & 1)
        check(browser.go_up() || browser.parent_folder().isEmpty());
}

void port_copy(const QString& source, const QStringList& names, const QString& target_folder)
{
    for (const QString& name : names) {
        const QString from = QDir(source).filePath(name);
        const QString to = QDir(target_folder).filePath(QStringLiteral("12_1.OUT"));
        if (copy_file_atomic(from, to).ok())
            check_copy(from, to);
        check_only_files(target_folder);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    const uint8_t which = in.byte();
    const QString source = fuzz::fresh_folder(QStringLiteral("received"));
    const QString target = fuzz::fresh_folder(QStringLiteral("copies"));
    const QStringList names = fuzz::folder_entries(source, in, 6);
    switch (which % 4) {
    case 0: project_export(source, target); break;
    case 1: card(source, target, names); break;
    case 2: local_listing(source, target, in); break;
    case 3: port_copy(source, names, target); break;
    }
    return 0;
}

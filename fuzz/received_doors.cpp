// What copies or lists the files of a received folder: the studio's "Projekt exportieren", the
// card transfer, the FTP window's local listing and its "Einfügen", and the port page's copy of
// a library file. The folder holds what the input makes (files, links, FIFOs, folders, hard links,
// sparse files: fuzz::folder_entries); the first byte chooses the door, and in received_bounds its
// upper bits make up to three record files at, just below or just above the bound of their kind,
// whose copies are held against bounds written out here (not taken from the code under test).
#include "fuzz/received_doors.h"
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

#include <algorithm>
#include <functional>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// Whether two files hold the same bytes, read in pieces into buffers kept for the process:
// a copy of megabytes costs no fresh memory (a page of it first touched costs more than its
// bytes' comparison here).
bool same_bytes(const QString& a, const QString& b)
{
    const int fa = ::open(QFile::encodeName(a).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const int fb = ::open(QFile::encodeName(b).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    bool same = fa >= 0 && fb >= 0;
    static char pa[64 * 1024], pb[64 * 1024];
    for (off_t at = 0; same;) {
        const ssize_t na = ::pread(fa, pa, sizeof pa, at), nb = ::pread(fb, pb, sizeof pb, at);
        same = na == nb && na >= 0 && std::memcmp(pa, pb, size_t(std::max<ssize_t>(na, 0))) == 0;
        if (na <= 0)
            break;
        at += na;
    }
    for (const int fd : {fa, fb})
        if (fd >= 0)
            ::close(fd);
    return same;
}

// A copy is a regular file of its own with the bytes of its source.
void check_copy(const QString& source, const QString& target)
{
    check(is_regular_file(target, LinkRule::Refuse));
    check(same_bytes(source, target));
}

// What a full disk takes of a file: most of the folder's own entries, a piece of a record file.
constexpr qint64 kFullDiskBytes = 64 * 1024;

// A disk that takes no more than kFullDiskBytes of a file (a full card): writing past it fails
// (EFBIG, its signal ignored). A record file at its kind's bound is then taken or refused for
// its size without megabytes copied for each input (its whole copy is the unit tests').
class FullDisk {
public:
    explicit FullDisk(bool on)
        : on_(on)
    {
        if (!on_)
            return;
        static const bool ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
        check(ignored && ::getrlimit(RLIMIT_FSIZE, &before_) == 0);
        rlimit l = before_;
        l.rlim_cur = rlim_t(kFullDiskBytes);
        check(::setrlimit(RLIMIT_FSIZE, &l) == 0);
    }
    ~FullDisk()
    {
        if (on_)
            ::setrlimit(RLIMIT_FSIZE, &before_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    bool on_;
    rlimit before_{};
};

// Nothing but regular files of their own lies in a folder that copies were written into.
void check_only_files(const QString& folder)
{
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        check(!fi.isSymLink() && fi.isFile());
}

// Whether the door writes onto a FullDisk now.
bool full_disk = false;

// A record file at the edge of its kind's bound: a regular file of its own, sparse past its head.
struct BoundFile {
    QString name;
    qint64 size = 0;
    qint64 bound = 0;
};

// The bounds of the record formats: 32,767 rows after their head records, and a last row cut short.
struct KindBound {
    const char* ending;
    qint64 bound;
};
constexpr KindBound kKindBounds[] = {
    {".OUT", 8945936}, {".MAC", 8945936}, {".IN", 10551617}, {".CML", 3966137}, {"VARI.DAT", 1966079}};

QList<BoundFile> bound_files(const QString& folder, int count, Input& in)
{
    QList<BoundFile> made;
    for (int i = 0; i < count; ++i) {
        const uint8_t b = in.byte();
        const KindBound& kind = kKindBounds[b % std::size(kKindBounds)];
        BoundFile f;
        f.name = QStringLiteral("12_") + (kind.ending[0] == '.' ? QString::number(i) : QString()) + QLatin1String(kind.ending);
        f.bound = kind.bound;
        f.size = kind.bound + (b / std::size(kKindBounds)) % 5 - 2;
        const QString path = QDir(folder).filePath(f.name);
        if (QFileInfo::exists(path))
            continue;
        QFile file(path);
        check(file.open(QIODevice::WriteOnly) && file.write(in.chunk().left(4096)) >= 0 && file.resize(f.size));
        made << f;
    }
    return made;
}

qint64 size_of(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() ? fi.size() : -1;
}

// A copy past its kind's bound is never written, the door does not end as done, and where the
// door came to the file it refused it for its size; one within it is no refusal for its size,
// and a whole copy where the door copied it (always when it ended as done and no other name of
// the folder differs from it in case only).
void check_bounds(const QList<BoundFile>& files, const QString& source, const QString& target_folder,
                  const WriteResult& r, const std::function<QString(const QString&)>& target_name,
                  const std::function<bool(const QString&)>& reached)
{
    const QString refusals = r.ok() ? QString() : r.error();
    const QStringList all = QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const BoundFile& f : files) {
        const qint64 copied = size_of(QDir(target_folder).filePath(target_name(f.name)));
        if (f.size > f.bound) {
            check(copied < 0);
            check(!r.ok());
            if (reached(f.name))
                check(refusals.contains(QDir(source).filePath(f.name) + QStringLiteral(": die Datei ist zu groß")));
            continue;
        }
        check(!refusals.contains(QDir(source).filePath(f.name) + QStringLiteral(": die Datei ist zu groß")));
        check(copied < 0 || copied == f.size);
        const bool alone = std::count_if(all.cbegin(), all.cend(), [&](const QString& n) {
                               return n.compare(f.name, Qt::CaseInsensitive) == 0;
                           }) == 1;
        if (r.ok() && alone)
            check(copied == f.size);
    }
}

void project_export(const QString& source, const QString& target_folder, const QList<BoundFile>& bound)
{
    Projekt_Daten project;
    SYS_Datensatz s;
    s.Name = QStringLiteral("System 12");
    s.DevNr = 12;
    project.append(s);
    ProjectFiles skipped;
    // Every file listed is looked at, whatever failed before it.
    const QStringList listed_before = export_files(source).files;
    const WriteResult r =
        export_project(project, QStringLiteral("Haus"), source, QDir(target_folder).filePath(QStringLiteral("Haus.KVL")), &skipped);
    check(skipped.files.isEmpty());
    check_only_files(target_folder);
    check_bounds(bound, source, target_folder, r, [](const QString& n) { return n; },
                 [&](const QString& n) { return listed_before.contains(n); });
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

void card(const QString& source, const QString& card, const QStringList& names, const QList<BoundFile>& bound)
{
    ProjectFiles skipped;
    qsizetype steps = 0;
    const WriteResult r = copy_to_card(source, 12, names, card, [&](qsizetype i) { check(i == steps++); }, &skipped);
    check_only_files(card);
    // The card stops at its first failure: the name it began last.
    check_bounds(bound, source, card, r, [](const QString& n) { return target_file_name(12, n); },
                 [&](const QString& n) { return !r.ok() && steps > 0 && names[steps - 1] == n; });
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
        if (is_regular_file(path, LinkRule::Refuse) && (!full_disk || size_of(path) <= kFullDiskBytes))
            check_copy(path, QDir(target).filePath(QFileInfo(path).fileName()));
    const uint8_t step = in.byte();
    // Down into a subfolder (a folder link among them): the folder that pastes and downloads
    // write into is reached without a link below the chosen folder, or refused.
    if ((step & 2) && !browser.subfolders().isEmpty()) {
        const FtpLocalBrowser::Entry down = browser.subfolders()[(step >> 2) % browser.subfolders().size()];
        if (browser.set_folder(down.path)) {
            const Result<QString> into = browser.target_folder();
            const bool linked = QFileInfo(down.path).isSymLink();
            check(bool(into) == !linked);
            if (into)
                check(QFileInfo(*into).canonicalFilePath() == *into &&
                      *into == QDir(QFileInfo(source).canonicalFilePath()).filePath(down.name));
        }
    }
    if (step & 1)
        check(browser.go_up() || browser.parent_folder().isEmpty());
}

void port_copy(const QString& source, const QStringList& names, const QString& target_folder, const QList<BoundFile>& bound)
{
    for (const QString& name : names) {
        const QString from = QDir(source).filePath(name);
        const QString to = QDir(target_folder).filePath(QStringLiteral("12_1.OUT"));
        QFile::remove(to);
        const WriteResult r = copy_file_atomic(from, to);
        check_only_files(target_folder);
        for (const BoundFile& f : bound) {
            if (f.name != name)
                continue;
            // A port file is a library file of any name: the bound of the .OUT kind holds for it
            // (on a full disk one within it fails for another reason).
            const bool too_big = !r.ok() && r.error().contains(QStringLiteral("die Datei ist zu groß"));
            check(too_big == (f.size > kKindBounds[0].bound));
            check(r.ok() || too_big || full_disk);
            if (r.ok())
                check(size_of(to) == f.size);
        }
        if (r.ok() && size_of(from) < 2 * 1024 * 1024)
            check_copy(from, to);
    }
}

} // namespace

namespace kvl::fuzz {

void received_folder_input(const uint8_t* data, size_t size, bool bounds)
{
    fuzz::init_qt();
    Input in(data, size);
    const uint8_t which = in.byte();
    const QString source = fuzz::fresh_folder(QStringLiteral("received"));
    const QString target = fuzz::fresh_folder(QStringLiteral("copies"));
    const QList<BoundFile> bound = bounds ? bound_files(source, (which >> 2) % 4, in) : QList<BoundFile>();
    QStringList names = fuzz::folder_entries(source, in, 6);
    for (const BoundFile& f : bound)
        names << f.name;
    // The record files at their bounds go onto a full disk (a whole copy of one writes megabytes).
    full_disk = bounds;
    const FullDisk disk(full_disk);
    switch (which % 4) {
    case 0: project_export(source, target, bound); break;
    case 1: card(source, target, names, bound); break;
    case 2: local_listing(source, target, in); break;
    case 3: port_copy(source, names, target, bound); break;
    }
}

} // namespace kvl::fuzz

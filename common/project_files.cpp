#include "common/project_files.h"

#include "common/atomic_file.h"
#include "common/picture_file.h"
#include "common/records.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace kvl {

namespace {

QStringList* list_of(ProjectFiles& p, ProjectFileKind kind)
{
    switch (kind) {
    case ProjectFileKind::Link: return &p.links;
    case ProjectFileKind::Other: return &p.others;
    case ProjectFileKind::BadName: return &p.bad_names;
    default: return nullptr;
    }
}

// A path of the folder's entry, the name as listed; a folder written with "\\" works as with "/".
QString entry_path(const QString& folder, const QString& name)
{
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return listed_entry(f, name);
}

QString note_line(const QString& lead, const QString& what, const QStringList& names)
{
    QStringList shown;
    for (const QString& n : names)
        shown << printable_name(n);
    return lead + QStringLiteral(" (") + what + QStringLiteral("): ") + shown.join(QStringLiteral(", "));
}

} // namespace

QString listed_entry(const QString& folder, const QString& name)
{
    // Never a relative path: Qt reads one that begins with ":" as one of its resources.
    if (folder.isEmpty()) return QStringLiteral("./") + name;
    QString f = folder;
    while (f.endsWith(QLatin1Char('/'))) f.chop(1); // the root "/" too: it comes back below
    return f + QLatin1Char('/') + name;
}

void ProjectFiles::skip(const QString& name, ProjectFileKind kind)
{
    if (QStringList* l = list_of(*this, kind); l && !l->contains(name))
        l->append(name);
}

void ProjectFiles::skip_all(const ProjectFiles& other)
{
    for (const QString& n : other.links)
        skip(n, ProjectFileKind::Link);
    for (const QString& n : other.others)
        skip(n, ProjectFileKind::Other);
    for (const QString& n : other.bad_names)
        skip(n, ProjectFileKind::BadName);
}

QString ProjectFiles::skipped_note(const QString& lead) const
{
    QStringList lines;
    if (!links.isEmpty())
        lines << note_line(lead, QStringLiteral("symbolische Verweise"), links);
    if (!others.isEmpty())
        lines << note_line(lead, QStringLiteral("keine gewöhnlichen Dateien"), others);
    if (!bad_names.isEmpty())
        lines << note_line(lead, QStringLiteral("Steuerzeichen im Namen"), bad_names);
    return lines.join(QStringLiteral("\r\n"));
}

ProjectFileKind project_file_kind(const QString& folder, const QString& name)
{
    if (has_control_character(name))
        return ProjectFileKind::BadName;
    return file_kind(entry_path(folder, name));
}

ProjectFileKind file_kind(const QString& path)
{
    struct stat st = {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return ProjectFileKind::Missing;
    if (S_ISLNK(st.st_mode))
        return ProjectFileKind::Link;
    return S_ISREG(st.st_mode) ? ProjectFileKind::Regular : ProjectFileKind::Other;
}

ProjectFiles sort_project_files(const QString& folder, const QStringList& names)
{
    ProjectFiles out;
    for (const QString& name : names) {
        const ProjectFileKind kind = project_file_kind(folder, name);
        if (kind == ProjectFileKind::Regular || kind == ProjectFileKind::Missing)
            out.files << name;
        else
            out.skip(name, kind);
    }
    return out;
}

ProjectFiles list_project_files(const QString& folder, const QString& patterns)
{
    QStringList filters;
    for (const QString& raw : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString p = trim_blanks(raw);
        if (!p.isEmpty())
            filters << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
    }
    if (folder.isEmpty() || filters.isEmpty())
        return {};
    // Name filters of QDir ignore case; System brings FIFOs, devices, sockets and dangling links.
    QStringList names = QDir(entry_path(folder, QString()))
                            .entryList(filters, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    names.sort(Qt::CaseInsensitive);
    ProjectFiles out = sort_project_files(folder, names);
    out.files.removeIf([&](const QString& n) { return project_file_kind(folder, n) == ProjectFileKind::Missing; });
    return out;
}

Result<void> open_project_file(QFile& file, const QString& folder, const QString& name, ProjectFileKind* kind)
{
    const QString path = entry_path(folder, name);
    if (has_control_character(name)) {
        if (kind)
            *kind = ProjectFileKind::BadName;
        return file_failure(printable_name(path), QStringLiteral("Steuerzeichen im Namen"));
    }
    const Result<void> opened = open_regular_file(file, path, LinkRule::Refuse);
    if (kind)
        *kind = opened ? ProjectFileKind::Regular : project_file_kind(folder, name);
    return opened;
}

Result<QString> resolve_user_folder(const QString& chosen, const QString& folder)
{
    const QString from = QDir::cleanPath(QDir::fromNativeSeparators(chosen));
    const QString to = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    QString below = QDir(from).relativeFilePath(to);
    if (below == QLatin1String("."))
        below.clear();
    const bool inside = !chosen.isEmpty() && !QDir::isAbsolutePath(below) && below != QLatin1String("..") &&
                        !below.startsWith(QLatin1String("../"));
    const QString start = inside ? from : to;
    const QString root = QFileInfo(start).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return file_failure(start, QStringLiteral("kein Ordner"));
    if (!inside)
        return root;
    QString resolved = root;
    QString shown = from;
    for (const QString& part : below.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        resolved = path_join(resolved, part);
        shown = path_join(shown, part);
        struct stat st = {};
        if (::lstat(QFile::encodeName(resolved).constData(), &st) != 0)
            return file_failure(shown, QStringLiteral("nicht gefunden"), qt_error_string(errno));
        if (S_ISLNK(st.st_mode))
            return file_failure(shown, symlink_note(resolved));
        if (!S_ISDIR(st.st_mode))
            return file_failure(shown, QStringLiteral("kein Ordner"));
    }
    return resolved;
}

qint64 project_file_bound(const QString& name)
{
    const auto ends = [&](const char* ending) { return name.endsWith(QLatin1String(ending), Qt::CaseInsensitive); };
    if (ends(".OUT") || ends(".MAC"))
        return record_file_bound(kPortFileRecordBytes, 1);
    if (ends(".IN"))
        return record_file_bound(kResponseRowBytes, 1);
    if (ends(".CML"))
        return record_file_bound(kEmailRecordBytes, kEmailHeadRecords);
    if (ends("VARI.DAT"))
        return record_file_bound(kVariableRecordBytes);
    for (const char* picture : {".BMP", ".PNG", ".GIF", ".JPG", ".JPEG"})
        if (ends(picture))
            return kMaxPictureFileBytes;
    return kMaxOtherProjectFileBytes;
}

QString printable_name(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u >= 0x20 && u != 0x7f) {
            out += c;
            continue;
        }
        switch (u) {
        case '\r': out += QStringLiteral("\\r"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0')); break;
        }
    }
    return out;
}

} // namespace kvl

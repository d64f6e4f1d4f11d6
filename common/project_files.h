#pragma once
#include <QString>
#include <QStringList>

#include "common/result.h"

class QFile;

namespace kvl {

// What a name of a project folder stands for, to whatever sends, copies or exports it.
enum class ProjectFileKind {
    Regular, // a regular file: it may go
    Link,    // a symbolic link: it may lead anywhere, never followed
    Other,   // a FIFO, a device, a socket or a folder
    BadName, // a name with a control character: it must not go into a line to a peer
    Missing, // nothing of that name
};

// The files of a received project folder that a command may send, copy or export, and the
// names it leaves out. Every sender, copier and exporter of project files lists through here.
struct ProjectFiles {
    QStringList files;     // regular files with sound names
    QStringList links;     // left out: symbolic links
    QStringList others;    // left out: FIFOs, devices, sockets, folders
    QStringList bad_names; // left out: names with a control character

    bool any_skipped() const { return !links.isEmpty() || !others.isEmpty() || !bad_names.isEmpty(); }
    // Adds a left-out name under its kind (Regular and Missing are not left out: nothing happens).
    void skip(const QString& name, ProjectFileKind kind);
    // Adds every name `other` left out, under its kind.
    void skip_all(const ProjectFiles& other);
    // One line per kind, "nicht übertragen (symbolische Verweise): a, b" first; "" when nothing
    // was left out. Control characters are shown as "\r", "\n", "\t" or "\xNN". `lead` is
    // what each line begins with ("nicht kopiert" for a copy).
    QString skipped_note(const QString& lead = QStringLiteral("nicht übertragen")) const;
};

// The kind of the entry `name` of `folder`, without following a link.
ProjectFileKind project_file_kind(const QString& folder, const QString& name);
// The path of an entry listed in `folder`: the name is one entry as it stands (a leading "\\",
// ":", "~" or blank and a trailing blank or dot belong to it; a name is never a path).
QString listed_entry(const QString& folder, const QString& name);
// The kind of the file at `path`, without following a link and without looking at its name
// (Regular, Link, Other or Missing).
ProjectFileKind file_kind(const QString& path);

// The entries of `folder` whose names match any of the ";"-separated wildcard patterns, without
// regard to case ("*.*" matches every name), each once, sorted by name without regard to case:
// regular files in `files`, the rest named in the lists of what is left out.
ProjectFiles list_project_files(const QString& folder, const QString& patterns);

// The given names of `folder` in their order, sorted the same way. A name that is missing
// stays in `files`: the open says why it cannot be read.
ProjectFiles sort_project_files(const QString& folder, const QStringList& names);

// Opens a file of a project folder for reading: only a regular file, never through a link
// (also one that took the file's place after the listing), never a name with a control
// character. On failure `*kind` tells whether the name is to be left out (Link, Other,
// BadName) or could not be read for another reason (Regular, Missing).
Result<void> open_project_file(QFile& file, const QString& folder, const QString& name,
                               ProjectFileKind* kind = nullptr);

// The folder a writer writes into: `chosen` is the folder the user opened or chose, taken as
// it is however its path is reached (resolved once to its canonical path); `folder` is it or
// lies below it (as the user went down from it), and no folder below `chosen` on the way may
// be a symbolic link (a received folder's link is not followed). Gives the resolved path of
// `folder`; a `folder` not below `chosen` counts as chosen itself. On failure the result names
// the folder and says why ("ein symbolischer Verweis auf ...").
Result<QString> resolve_user_folder(const QString& chosen, const QString& folder);

// The largest file of a project that a command copies, sends or exports, by its kind (its
// name's ending, without regard to case); a longer file is refused by name. No real project
// comes near: record files by their format's limit (kMaxRecords records of their size after
// their heads, record_file_bound), pictures by kMaxPictureFileBytes, any other file by
// kMaxOtherProjectFileBytes.
//   ".OUT" port files, ".MAC" macro files: 273-byte records after a header record
//   ".IN" response tables: 322-byte rows after a 322-byte head
//   ".CML" e-mail files: 121-byte records after 10 information records
//   "VARI.DAT" variable names: 60-byte records
//   ".BMP", ".PNG", ".GIF", ".JPG", ".JPEG": pictures
constexpr int kPortFileRecordBytes = 273;
constexpr int kResponseRowBytes = 322;
constexpr int kEmailRecordBytes = 121;
constexpr int kEmailHeadRecords = 10;
constexpr int kVariableRecordBytes = 60;
// Past the largest record format's limit (32,767 records of 2,837 bytes, about 93 MB).
constexpr qint64 kMaxOtherProjectFileBytes = 128 * 1024 * 1024;
qint64 project_file_bound(const QString& name);

// A name as it can be shown: control characters written as "\r", "\n", "\t" or "\xNN".
QString printable_name(const QString& name);

} // namespace kvl

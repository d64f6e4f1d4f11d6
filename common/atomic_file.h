#pragma once
#include <QByteArray>
#include <QString>
#include "common/result.h"
#include <functional>
#include <memory>

class QIODevice;
class QFile;

namespace kvl {

// The outcome of a write: ok, or failed with the reason.
using WriteResult = Result<void>;

// Who may read a file the writer creates: as the umask allows, or the owner alone (0600,
// for files that hold a password). An existing file keeps its mode either way.
enum class NewFileMode { Default, OwnerOnly };

// Every whole-file write goes through here: written beside the target, flushed and
// synced, then renamed over it. On failure (also a full disk at the last byte) the old
// file is untouched and the result says why ("<file>: " and a German reason, the
// system's text in parentheses). A file without any write permission bit counts as
// read-only and is refused (also for root, who could replace it otherwise). A symbolic
// link in the target's place is replaced by the new file, never written through.
WriteResult write_file_atomic(const QString& path, const QByteArray& data, NewFileMode mode = NewFileMode::Default);

// "ein symbolischer Verweis auf <target>" when path itself is a symbolic link (whether or
// not its target exists); empty otherwise. For refusals of a link where a file or folder
// of our own is expected.
QString symlink_note(const QString& path);

// True when path is an existing file without any write permission bit.
bool file_is_read_only(const QString& path);

// "Ordner nicht vorhanden: <folder>" when the folder that would hold path is missing (or
// is no folder); empty when it is there.
QString missing_folder_note(const QString& path);

// The same whole-file write in pieces (a download that streams in): nothing
// reaches the target until commit(); a writer destroyed or cancelled before
// that leaves the old file as it was and no partial file behind.
// The temporary file is "<name>.XXXXXX" beside the target (the name cut to its first 248
// bytes, so that a name of 255 bytes can be written too), locked while it is written;
// open() removes such files that no writer holds (left by a crash).
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path, NewFileMode mode = NewFileMode::Default);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False for a read-only target, a folder, or a file that cannot be created.
    bool open();
    bool write(const QByteArray& bytes);
    bool commit();
    void cancel();
    bool is_open() const;
    QString path() const { return path_; }
    // The temporary file's descriptor while open (-1 otherwise): another process may write it.
    int handle() const;
    // Why the last step failed, for messages (without the file's name).
    QString error() const { return error_; }

private:
    void fail(const QString& what, const QString& system_text);
    QString path_;
    NewFileMode mode_;
    QString error_;
    std::unique_ptr<QFile> file_; // the temporary file, locked until commit or cancel
    QByteArray temp_;             // its name
};

// Test seam: what puts bytes into the temporary file. It returns false with the reason
// when it failed (it may have written part of the data). While one is installed
// (innermost wins, this thread only) every write above uses it instead of a plain write.
using AtomicWriteSeam = std::function<bool(QIODevice& out, const QByteArray& data, QString* error)>;
class ScopedAtomicWriteSeam {
public:
    explicit ScopedAtomicWriteSeam(AtomicWriteSeam seam);
    ~ScopedAtomicWriteSeam();
    ScopedAtomicWriteSeam(const ScopedAtomicWriteSeam&) = delete;
    ScopedAtomicWriteSeam& operator=(const ScopedAtomicWriteSeam&) = delete;

private:
    friend class AtomicFileWriter;
    AtomicWriteSeam seam_;
    ScopedAtomicWriteSeam* previous_ = nullptr;
};

} // namespace kvl

#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

class QSaveFile;

namespace kvl {

// Every whole-file write goes through here: written beside the target, then
// renamed over it. On failure the old file is untouched and false is returned.
// A file without any write permission bit counts as read-only and is refused
// (also for root, who could replace it otherwise).
bool write_file_atomic(const QString& path, const QByteArray& data);

// True when path is an existing file without any write permission bit.
bool file_is_read_only(const QString& path);

// The same whole-file write in pieces (a download that streams in): nothing
// reaches the target until commit(); a writer destroyed or cancelled before
// that leaves the old file as it was and no partial file behind.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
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
    // Why the last step failed, for messages.
    QString error() const { return error_; }

private:
    QString path_;
    QString error_;
    std::unique_ptr<QSaveFile> file_;
};

} // namespace kvl

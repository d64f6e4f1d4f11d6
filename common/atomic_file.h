#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace kvl {

// The outcome of a write: ok, or failed with the reason (for the message that reports it).
class [[nodiscard]] WriteResult {
public:
    WriteResult() = default;
    static WriteResult failure(const QString& reason);

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    // Why it failed ("" when it did not).
    const QString& error() const { return error_; }

private:
    bool ok_ = true;
    QString error_;
};

// `message` followed by the reason of a failed write on a line of its own.
QString with_reason(const QString& message, const WriteResult& result);

// Every whole-file write goes through here: written beside the target, then
// renamed over it. On failure the old file is untouched and the result says why
// (temporary file not created, write failed, rename failed, read-only target).
// A file without any write permission bit counts as read-only and is refused
// (also for root, who could replace it otherwise).
WriteResult write_file_atomic(const QString& path, const QByteArray& data);

// True when path is an existing file without any write permission bit.
bool file_is_read_only(const QString& path);

// Test seam: what puts the bytes into the temporary file. It returns false with the
// reason when it failed (it may have written part of the data). While one is installed
// (innermost wins, this thread only) write_file_atomic uses it instead of a plain write.
using AtomicFileWriter = std::function<bool(QIODevice& out, const QByteArray& data, QString* error)>;
class ScopedAtomicFileWriter {
public:
    explicit ScopedAtomicFileWriter(AtomicFileWriter writer);
    ~ScopedAtomicFileWriter();
    ScopedAtomicFileWriter(const ScopedAtomicFileWriter&) = delete;
    ScopedAtomicFileWriter& operator=(const ScopedAtomicFileWriter&) = delete;

private:
    friend WriteResult write_file_atomic(const QString& path, const QByteArray& data);
    AtomicFileWriter writer_;
    ScopedAtomicFileWriter* previous_ = nullptr;
};

} // namespace kvl

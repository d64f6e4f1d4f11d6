#include "common/atomic_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace kvl {

bool file_is_read_only(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile()) return false;
    // Mode bits only: WriteUser asks access(), which always grants root.
    constexpr auto kWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !(fi.permissions() & kWrite);
}

bool write_file_atomic(const QString& path, const QByteArray& data)
{
    AtomicFileWriter w(path);
    return w.open() && w.write(data) && w.commit();
}

AtomicFileWriter::AtomicFileWriter(const QString& path)
    : path_(path) { }

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

bool AtomicFileWriter::open()
{
    cancel();
    if (path_.isEmpty()) {
        error_ = QStringLiteral("no file name");
        return false;
    }
    const QFileInfo fi(path_);
    if (fi.exists() && (!fi.isFile() || file_is_read_only(path_))) {
        error_ = fi.isFile() ? QStringLiteral("the file is read-only") : QStringLiteral("not a file");
        return false;
    }
    file_ = std::make_unique<QSaveFile>(path_);
    if (!file_->open(QIODevice::WriteOnly)) {
        error_ = file_->errorString();
        file_.reset();
        return false;
    }
    return true;
}

bool AtomicFileWriter::write(const QByteArray& bytes)
{
    if (!file_) return false;
    if (file_->write(bytes) != bytes.size()) {
        error_ = file_->errorString();
        cancel();
        return false;
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (!file_) return false;
    const bool ok = file_->commit();
    if (!ok) error_ = file_->errorString();
    file_.reset();
    return ok;
}

void AtomicFileWriter::cancel()
{
    if (!file_) return;
    file_->cancelWriting();
    file_->commit(); // discards the temporary file
    file_.reset();
}

bool AtomicFileWriter::is_open() const
{
    return file_ != nullptr;
}

} // namespace kvl

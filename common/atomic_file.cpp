#include "common/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kvl {

namespace {
thread_local ScopedAtomicWriteSeam* g_seam = nullptr;

bool plain_write(QIODevice& out, const QByteArray& data, QString* error)
{
    // A short write is followed by another, which reports the cause (disk full, file size limit).
    for (qsizetype done = 0; done < data.size();) {
        const qint64 n = out.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            *error = out.errorString();
            return false;
        }
        done += qsizetype(n);
    }
    return true;
}
} // namespace

WriteResult WriteResult::failure(const QString& reason)
{
    WriteResult r;
    r.ok_ = false;
    r.error_ = reason;
    return r;
}

QString with_reason(const QString& message, const WriteResult& result)
{
    if (result.ok() || result.error().isEmpty())
        return message;
    return message + QLatin1Char('\n') + result.error();
}

bool file_is_read_only(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return false;
    // Mode bits only: WriteUser asks access(), which always grants root.
    constexpr auto kWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !(fi.permissions() & kWrite);
}

WriteResult write_file_atomic(const QString& path, const QByteArray& data)
{
    AtomicFileWriter w(path);
    if (w.open() && w.write(data) && w.commit())
        return {};
    if (path.isEmpty())
        return WriteResult::failure(w.error());
    return WriteResult::failure(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + QStringLiteral(": ") +
                                w.error());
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
    if (fi.exists() && !fi.isFile()) {
        error_ = QStringLiteral("not a file");
        return false;
    }
    if (file_is_read_only(path_)) {
        error_ = QStringLiteral("the file is read-only");
        return false;
    }
    file_ = std::make_unique<QSaveFile>(path_);
    if (!file_->open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("cannot create the temporary file: ") + file_->errorString();
        file_.reset();
        return false;
    }
    return true;
}

bool AtomicFileWriter::write(const QByteArray& bytes)
{
    if (!file_)
        return false;
    QString why;
    if (!(g_seam ? g_seam->seam_(*file_, bytes, &why) : plain_write(*file_, bytes, &why))) {
        error_ = QStringLiteral("write failed: ") + why;
        cancel();
        return false;
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (!file_)
        return false;
    const bool ok = file_->commit();
    if (!ok)
        error_ = (file_->error() == QFileDevice::RenameError ? QStringLiteral("rename failed: ")
                                                             : QStringLiteral("write failed: ")) +
                 file_->errorString();
    file_.reset();
    return ok;
}

void AtomicFileWriter::cancel()
{
    if (!file_)
        return;
    file_->cancelWriting();
    file_->commit(); // discards the temporary file
    file_.reset();
}

bool AtomicFileWriter::is_open() const
{
    return file_ != nullptr;
}

ScopedAtomicWriteSeam::ScopedAtomicWriteSeam(AtomicWriteSeam seam)
    : seam_(std::move(seam)), previous_(g_seam)
{
    g_seam = this;
}

ScopedAtomicWriteSeam::~ScopedAtomicWriteSeam()
{
    g_seam = previous_;
}

} // namespace kvl

#include "common/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kvl {

namespace {
thread_local ScopedAtomicFileWriter* g_writer = nullptr;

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
    if (path.isEmpty())
        return WriteResult::failure(QStringLiteral("no file name given"));
    const QFileInfo fi(path);
    const QString name = QDir::toNativeSeparators(fi.absoluteFilePath());
    if (fi.exists() && !fi.isFile())
        return WriteResult::failure(QStringLiteral("%1 is not a file").arg(name));
    if (file_is_read_only(path))
        return WriteResult::failure(QStringLiteral("%1 is read-only").arg(name));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return WriteResult::failure(
            QStringLiteral("cannot create the temporary file for %1: %2").arg(name, f.errorString()));
    QString error;
    const bool written = g_writer ? g_writer->writer_(f, data, &error) : plain_write(f, data, &error);
    if (!written) {
        f.cancelWriting();
        return WriteResult::failure(QStringLiteral("writing %1 failed: %2").arg(name, error));
    }
    if (!f.commit()) {
        const bool rename = f.error() == QFileDevice::RenameError;
        return WriteResult::failure(QStringLiteral("%1 %2 failed: %3")
                                        .arg(rename ? QStringLiteral("renaming onto") : QStringLiteral("writing"),
                                             name, f.errorString()));
    }
    return {};
}

ScopedAtomicFileWriter::ScopedAtomicFileWriter(AtomicFileWriter writer)
    : writer_(std::move(writer)), previous_(g_writer)
{
    g_writer = this;
}

ScopedAtomicFileWriter::~ScopedAtomicFileWriter()
{
    g_writer = previous_;
}

} // namespace kvl

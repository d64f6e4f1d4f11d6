/*
 * Opens, reads and copies regular files, refusing folders, pipes, devices and sockets with a
 * German reason. open_regular_descriptor decides on the opened descriptor, open_regular_file hands
 * it to a QFile, and the whole-file read and copy build on that. Length is checked twice:
 * check_file_size turns away a file already too long, then read_bounded is asked for one byte more
 * than the limit, so growth during the read shows.
 */
#include "common/regular_file.h"

#include "common/atomic_file.h"

#include <QFile>
#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl {

QString not_regular_note(unsigned mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("ein Ordner, keine Datei");
    if (S_ISFIFO(mode))
        return QStringLiteral("eine benannte Pipe, keine Datei");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("ein Gerät, keine Datei");
    if (S_ISSOCK(mode))
        return QStringLiteral("ein Socket, keine Datei");
    return QStringLiteral("keine gewöhnliche Datei");
}

Result<int> open_regular_descriptor(const QString& path, LinkRule links)
{
    if (path.isEmpty())
        return Result<int>::failure(QStringLiteral("kein Dateiname"));
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, so that fstat below gets
    // to refuse it.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == LinkRule::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(name.constData(), flags);
    if (fd < 0) {
        const int err = errno;
        // O_NOFOLLOW reports a link at the end of the path as ELOOP, but a cycle of links among
        // its folders gives ELOOP too. When the note is empty, the system's text is used instead.
        if (err == ELOOP && links == LinkRule::Refuse)
            if (const QString note = symlink_note(path); !note.isEmpty())
                return file_failure(path, QStringLiteral("nicht lesbar: ") + note);
        return file_failure(path, QStringLiteral("nicht lesbar"), qt_error_string(err));
    }
    struct stat st = {};
    // Asks the descriptor, not the path, so the file judged is the one that will be read even if
    // the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return file_failure(path, QStringLiteral("nicht lesbar"), qt_error_string(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return file_failure(path, QStringLiteral("nicht lesbar: ") + not_regular_note(st.st_mode));
    }
    return fd;
}

Result<void> open_regular_file(QFile& file, const QString& path, LinkRule links)
{
    auto opened = open_regular_descriptor(path, links);
    if (!opened)
        return Failure{opened.error()};
    const int fd = *opened;
    // A regular file never blocks; reads go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    // After a successful open `file` owns the descriptor and closes it; after a failed one it is
    // still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file_failure(path, QStringLiteral("nicht lesbar"), file.errorString());
    }
    return {};
}

QByteArray read_bounded(QFile& file, qint64 max_bytes, bool* failed)
{
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray out;
    if (failed)
        *failed = false;
    const qint64 known = file.size() - file.pos();
    if (known > 0)
        out.reserve(qsizetype(qMin(known, max_bytes)));
    while (out.size() < max_bytes) {
        const qint64 want = qMin(kPiece, max_bytes - out.size());
        const qsizetype at = out.size();
        // Grown by a piece, filled in place, then cut to what arrived. With a limit of 1 MiB, a
        // 100000-byte file typically gives 65536, then 34464, then 0, which ends the loop.
        out.resize(at + qsizetype(want));
        const qint64 n = file.read(out.data() + at, want);
        if (n <= 0) {
            out.resize(at);
            if (n < 0 && failed)
                *failed = true;
            break;
        }
        out.resize(at + qsizetype(n));
    }
    return out;
}

Result<void> check_file_size(const QFile& file, const QString& path, qint64 max_bytes)
{
    if (file.size() > max_bytes)
        return file_failure(path, QStringLiteral("die Datei ist zu groß (%1 Bytes; höchstens %2)").arg(file.size()).arg(max_bytes));
    return {};
}

namespace {
Failure grew_past(const QString& path, qint64 max_bytes)
{
    return file_failure(path, QStringLiteral("die Datei ist zu groß (mehr als %1 Bytes)").arg(max_bytes));
}
} // namespace

Result<QByteArray> read_regular_file(const QString& path, qint64 max_bytes, LinkRule links)
{
    QFile f;
    if (auto opened = open_regular_file(f, path, links); !opened)
        return Failure{opened.error()};
    if (auto fits = check_file_size(f, path, max_bytes); !fits)
        return Failure{fits.error()};
    bool failed = false;
    // With a limit of 10, a file of 10 bytes gives 10 and passes; 11 bytes back prove that it grew
    // after the size check.
    QByteArray bytes = read_bounded(f, max_bytes + 1, &failed);
    if (failed)
        return file_failure(path, QStringLiteral("nicht lesbar"), f.errorString());
    if (bytes.size() > max_bytes)
        return grew_past(path, max_bytes);
    return bytes;
}

bool is_regular_file(const QString& path, LinkRule links)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    const int rc = links == LinkRule::Refuse ? ::lstat(name.constData(), &st) : ::stat(name.constData(), &st);
    return rc == 0 && S_ISREG(st.st_mode);
}

Result<void> copy_open_file(QFile& in, const QString& source, const QString& target, qint64 max_bytes)
{
    if (auto fits = check_file_size(in, source, max_bytes); !fits)
        return fits;
    AtomicFileWriter out(target);
    if (!out.open())
        return file_failure(target, out.error());
    constexpr qint64 kPiece = 256 * 1024;
    QByteArray piece;
    qint64 copied = 0;
    // `copied` is at most max_bytes here, so at least 1 byte is asked for and an empty piece means
    // the end. With 300 KiB allowed and present, full reads give 262144 bytes, then 45056 of 45057
    // asked, then none of 1.
    for (;;) {
        bool failed = false;
        // One byte past the bound shows a file that grew past it.
        piece = read_bounded(in, qMin(kPiece, max_bytes - copied + 1), &failed);
        if (failed)
            return file_failure(source, QStringLiteral("nicht lesbar"), in.errorString());
        if (piece.isEmpty())
            break;
        copied += piece.size();
        if (copied > max_bytes)
            return grew_past(source, max_bytes);
        if (!out.write(piece))
            return file_failure(target, out.error());
    }
    if (!out.commit())
        return file_failure(target, out.error());
    return {};
}

Result<void> copy_regular_file(const QString& source, const QString& target, LinkRule links)
{
    QFile in;
    if (auto opened = open_regular_file(in, source, links); !opened)
        return opened;
    // The largest limit for which the extra byte in copy_open_file still fits a qint64; in effect
    // no limit.
    if (auto copied = copy_open_file(in, source, target, std::numeric_limits<qint64>::max() - 1); !copied)
        return copied;
    // The date of the source (a link that took the new file's place meanwhile is not followed).
    struct stat st = {};
    // Done after the copy, since writing would renew the time. UTIME_OMIT leaves the access time
    // alone, and a failure here still counts as a copied file.
    if (::fstat(in.handle(), &st) == 0) {
        struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, AT_SYMLINK_NOFOLLOW);
    }
    return {};
}

bool has_control_character(const QString& name)
{
    // Tabs and line breaks count, a space does not; an empty name holds none.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace kvl

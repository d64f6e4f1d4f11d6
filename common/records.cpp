#include "common/records.h"

#include "common/atomic_file.h"
#include "common/cp1252.h"
#include "common/regular_file.h"
#include "common/text_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl {

// ---- writer ----

RecordWriter::RecordWriter(int size)
    : data_(qMax(size, 0), '\0') { }

RecordWriter::RecordWriter(int size, const QByteArray& base)
    : data_(base.left(qMax(size, 0)))
{
    if (data_.size() < size) data_.append(QByteArray(size - data_.size(), '\0'));
}

namespace {
// Copies bytes to the record at pos; whatever lies past the end is dropped.
void put(QByteArray& data, int pos, const char* src, int n)
{
    if (pos < 0 || n <= 0) return;
    const int room = int(data.size()) - pos;
    if (room <= 0) return;
    std::memcpy(data.data() + pos, src, size_t(qMin(n, room)));
}
} // namespace

RecordWriter& RecordWriter::text(int width, const QString& value)
{
    if (width <= 0) return *this;
    QByteArray b = to_cp1252(value).left(width);
    if (b.size() < width) b.append(QByteArray(width - b.size(), ' '));
    put(data_, pos_, b.constData(), width);
    pos_ += width;
    return *this;
}

RecordWriter& RecordWriter::u8(quint8 v)
{
    const char c = char(v);
    put(data_, pos_, &c, 1);
    pos_ += 1;
    return *this;
}

RecordWriter& RecordWriter::i16(qint16 v)
{
    char b[2];
    qToLittleEndian<qint16>(v, b);
    put(data_, pos_, b, 2);
    pos_ += 2;
    return *this;
}

RecordWriter& RecordWriter::i32(qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    put(data_, pos_, b, 4);
    pos_ += 4;
    return *this;
}

RecordWriter& RecordWriter::f32(float v)
{
    quint32 u;
    std::memcpy(&u, &v, 4);
    char b[4];
    qToLittleEndian<quint32>(u, b);
    put(data_, pos_, b, 4);
    pos_ += 4;
    return *this;
}

RecordWriter& RecordWriter::raw(int width, const QByteArray& bytes)
{
    if (width <= 0) return *this;
    QByteArray b = bytes.left(width);
    if (b.size() < width) b.append(QByteArray(width - b.size(), '\0'));
    put(data_, pos_, b.constData(), width);
    pos_ += width;
    return *this;
}

RecordWriter& RecordWriter::skip(int n)
{
    pos_ += qMax(n, 0);
    return *this;
}

RecordWriter& RecordWriter::seek(int offset)
{
    pos_ = qMax(offset, 0);
    return *this;
}

// ---- reader ----

RecordReader::RecordReader(const QByteArray& record)
    : data_(record) { }

namespace {
// The part of the field at pos that the record holds (no copy).
QByteArrayView present(const QByteArray& data, int pos, int width)
{
    if (width <= 0 || pos < 0 || pos >= data.size()) return {};
    return QByteArrayView(data).sliced(pos, qMin<qsizetype>(width, data.size() - pos));
}

// width bytes at pos; missing bytes come as `fill`.
QByteArray take(const QByteArray& data, int pos, int width, char fill)
{
    QByteArray out(qMax(width, 0), fill);
    const QByteArrayView v = present(data, pos, width);
    if (!v.isEmpty()) std::memcpy(out.data(), v.data(), size_t(v.size()));
    return out;
}

// A little-endian number at pos; bytes past the record's end count as zero.
template <class T>
T number(const QByteArray& data, int pos)
{
    char b[sizeof(T)] = {};
    const QByteArrayView v = present(data, pos, int(sizeof(T)));
    if (!v.isEmpty()) std::memcpy(b, v.data(), size_t(v.size()));
    return qFromLittleEndian<T>(b);
}
} // namespace

QString RecordReader::text(int width)
{
    // Missing bytes would be blanks, which go with the trailing ones.
    const QByteArrayView b = present(data_, pos_, width);
    pos_ += qMax(width, 0);
    qsizetype e = b.size();
    while (e > 0 && (b[e - 1] == ' ' || b[e - 1] == '\0')) --e;
    return from_cp1252(b.first(e));
}

QString RecordReader::text_trimmed(int width)
{
    return trim_blanks(text(width));
}

QString RecordReader::text_raw(int width)
{
    const QByteArray b = take(data_, pos_, width, ' ');
    pos_ += qMax(width, 0);
    return from_cp1252(b);
}

quint8 RecordReader::u8()
{
    const quint8 v = number<quint8>(data_, pos_);
    pos_ += 1;
    return v;
}

qint16 RecordReader::i16()
{
    const qint16 v = number<qint16>(data_, pos_);
    pos_ += 2;
    return v;
}

quint16 RecordReader::u16()
{
    const quint16 v = number<quint16>(data_, pos_);
    pos_ += 2;
    return v;
}

qint32 RecordReader::i32()
{
    const qint32 v = number<qint32>(data_, pos_);
    pos_ += 4;
    return v;
}

float RecordReader::f32()
{
    const quint32 u = number<quint32>(data_, pos_);
    pos_ += 4;
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

QByteArray RecordReader::raw(int width)
{
    const QByteArray b = take(data_, pos_, width, '\0');
    pos_ += qMax(width, 0);
    return b;
}

RecordReader& RecordReader::skip(int n)
{
    pos_ += qMax(n, 0);
    return *this;
}

RecordReader& RecordReader::seek(int offset)
{
    pos_ = qMax(offset, 0);
    return *this;
}

// ---- files ----

QString record_file_too_big(qint64 size, int record_size, qint64 extra)
{
    if (record_size <= 0 || size / record_size <= kMaxRecords + extra)
        return {};
    return QStringLiteral("die Datei ist zu groß (%1 Bytes; höchstens %2 Datensätze)").arg(size).arg(kMaxRecords);
}

namespace {
// Replaces a file that shares its bytes with other names (a hard link) by a copy of its own,
// written beside it and renamed over it: what is then written in place stays in this folder.
WriteResult make_private_copy(int fd, const struct stat& st, const QString& path)
{
    // Past every record format's limit (32,767 records of at most 2,837 bytes): never copied.
    constexpr qint64 kMaxCopy = 128 * 1024 * 1024;
    if (st.st_size > kMaxCopy)
        return WriteResult::failure(QStringLiteral("die Datei ist zu groß (%1 Bytes)").arg(qint64(st.st_size)));
    AtomicFileWriter copy(path);
    if (!copy.open())
        return WriteResult::failure(copy.error());
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, piece.data(), size_t(piece.size()), at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return WriteResult::failure(qt_error_string(errno));
        }
        if (n == 0)
            break;
        if (!copy.write(piece.left(qsizetype(n))))
            return WriteResult::failure(copy.error());
        at += n;
    }
    if (!copy.commit())
        return WriteResult::failure(copy.error());
    return {};
}
} // namespace

WriteResult open_record_file(QFile& file, const QString& path, bool create)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so a FIFO in the file's place is found instead of waited on.
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    int fd = -1;
    for (int attempt = 0;; ++attempt) {
        fd = ::open(name.constData(), flags, 0666);
        if (fd < 0) {
            const int err = errno;
            if (const QString link = err == ELOOP ? symlink_note(path) : QString(); !link.isEmpty())
                return WriteResult::failure(link);
            return WriteResult::failure(qt_error_string(err));
        }
        struct stat st = {};
        if (::fstat(fd, &st) != 0) {
            const int err = errno;
            ::close(fd);
            return WriteResult::failure(qt_error_string(err));
        }
        if (const QString kind = not_regular_note(st.st_mode); !kind.isEmpty()) {
            ::close(fd);
            return WriteResult::failure(kind);
        }
        if (st.st_nlink <= 1)
            break;
        // A hard link: neither a write nor a repair may reach the other names of these bytes.
        const WriteResult copied = attempt == 0 ? make_private_copy(fd, st, path)
                                                : WriteResult::failure(QStringLiteral("sie hat noch immer weitere Namen"));
        ::close(fd);
        if (!copied)
            return WriteResult::failure(QStringLiteral("die Datei hat weitere Namen (fester Verweis), eine eigene Kopie "
                                                       "ließ sich nicht anlegen: ") +
                                        copied.error());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    // Unbuffered: a write that fails leaves nothing in a buffer that the next seek would write
    // after all (a record reported as not written must not land later).
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return WriteResult::failure(file.errorString());
    }
    return {};
}

qint64 record_count(const QString& path, int record_size)
{
    // A FIFO or a device holds no records (its size says nothing).
    if (record_size <= 0 || !is_regular_file(path)) return 0;
    return QFileInfo(path).size() / record_size;
}

Failure missing_record(const QString& path, int record_size, qint64 n)
{
    if (record_size <= 0 || n < 1) return file_failure(path, QStringLiteral("kein Datensatz %1").arg(n));
    QFile f;
    if (auto opened = open_regular_file(f, path); !opened) return Failure{opened.error()};
    if (f.size() / record_size < n)
        return file_failure(path, QStringLiteral("zu kurz für Datensatz %1 (%2 Bytes)").arg(n).arg(f.size()));
    return file_failure(path, QStringLiteral("Datensatz %1 nicht lesbar").arg(n), f.errorString());
}

Result<QByteArray> read_record(const QString& path, int record_size, qint64 n)
{
    if (record_size <= 0 || n < 1) return missing_record(path, record_size, n);
    QFile f;
    if (!open_regular_file(f, path) || f.size() / record_size < n || !f.seek((n - 1) * record_size))
        return missing_record(path, record_size, n);
    QByteArray b = f.read(record_size);
    if (b.size() != record_size) return missing_record(path, record_size, n);
    return b;
}

QList<QByteArray> read_all_records(const QString& path, int record_size)
{
    QList<QByteArray> out;
    if (record_size <= 0) return out;
    QFile f;
    if (!open_regular_file(f, path)) return out;
    // No more than the file holds: a read of the limit would reserve it whole.
    const QByteArray all = read_bounded(f, qMin(f.size(), kMaxRecords * record_size));
    const qsizetype n = all.size() / record_size;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) out.append(all.mid(i * record_size, record_size));
    return out;
}

WriteResult write_record(const QString& path, int record_size, qint64 n, const QByteArray& record)
{
    const QString name = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + QStringLiteral(": ");
    if (record_size <= 0 || n < 1) return WriteResult::failure(name + QStringLiteral("diesen Datensatz gibt es nicht"));
    QByteArray b = record.left(record_size);
    if (b.size() < record_size) b.append(QByteArray(record_size - b.size(), '\0'));
    if (file_is_read_only(path)) return WriteResult::failure(name + QStringLiteral("die Datei ist schreibgeschützt"));
    QFile f(path);
    const auto failed = [&](const QString& what) {
        return WriteResult::failure(name + what + QStringLiteral(" (") + f.errorString() + QLatin1Char(')'));
    };
    if (const WriteResult opened = open_record_file(f, path, true); !opened)
        return WriteResult::failure(name + QStringLiteral("Öffnen fehlgeschlagen (") + opened.error() + QLatin1Char(')'));
    const qint64 offset = (n - 1) * record_size;
    if (f.size() < offset) {
        // Grow with whole zero records; a short trailing piece is completed.
        if (!f.resize(offset)) return failed(QStringLiteral("Schreiben fehlgeschlagen"));
    }
    if (!f.seek(offset) || f.write(b) != b.size() || !f.flush()) return failed(QStringLiteral("Schreiben fehlgeschlagen"));
    return {};
}

WriteResult write_records_file(const QString& path, int record_size, const QList<QByteArray>& records)
{
    if (record_size <= 0) return WriteResult::failure(QStringLiteral("keine Satzlänge"));
    QByteArray all;
    all.reserve(qsizetype(record_size) * records.size());
    for (const QByteArray& r : records) {
        QByteArray b = r.left(record_size);
        if (b.size() < record_size) b.append(QByteArray(record_size - b.size(), '\0'));
        all.append(b);
    }
    return write_file_atomic(path, all);
}

} // namespace kvl

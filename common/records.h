#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include "common/atomic_file.h"

namespace kvl {

// Builds one fixed-length record field by field, in declaration order.
// Fields never written hold zero bytes; text fields are CP1252, blank-padded, cut when longer.
class RecordWriter {
public:
    explicit RecordWriter(int size);
    // Starts from the bytes of an existing record (cut or zero-padded to size): fields not
    // written keep what they held.
    RecordWriter(int size, const QByteArray& base);
    RecordWriter& text(int width, const QString& value);
    RecordWriter& u8(quint8 v);
    RecordWriter& i16(qint16 v);
    RecordWriter& i32(qint32 v);
    RecordWriter& f32(float v);
    RecordWriter& raw(int width, const QByteArray& bytes); // zero-filled or cut to width
    RecordWriter& skip(int n);                             // leaves zero bytes
    RecordWriter& seek(int offset);
    int pos() const { return pos_; }
    const QByteArray& bytes() const { return data_; }

private:
    QByteArray data_;
    int pos_ = 0;
};

// Reads one record field by field. Reading past the end of a short record
// yields blanks / zero, never a crash.
class RecordReader {
public:
    explicit RecordReader(const QByteArray& record);
    QString text(int width);         // trailing blanks and NULs removed
    QString text_trimmed(int width); // blanks and NULs removed at both ends
    QString text_raw(int width);     // every character of the field (NULs kept as U+0000)
    quint8 u8();
    qint16 i16();
    quint16 u16();
    qint32 i32();
    float f32();
    QByteArray raw(int width); // zero-padded to width when the record is short
    RecordReader& skip(int n);
    RecordReader& seek(int offset);
    int pos() const { return pos_; }

private:
    QByteArray data_;
    int pos_ = 0;
};

// The most records a record file of these formats holds (16-bit IDs; 32,000 devices fit).
constexpr qint64 kMaxRecords = 32767;
// Why a file of `size` bytes is past that limit for records of record_size bytes, after
// `extra` records ahead of them (a header): "die Datei ist zu groß (...)"; empty when it fits.
QString record_file_too_big(qint64 size, int record_size, qint64 extra = 0);
// The largest file that limit lets through: kMaxRecords records after `extra` ones and a
// short piece at the end.
constexpr qint64 record_file_bound(int record_size, qint64 extra = 0)
{
    return (kMaxRecords + extra + 1) * record_size - 1;
}

// Opens a record file for reading and writing without following a symbolic link in its
// place: a link is refused, so neither a write nor a repair reaches a file outside the
// folder. Only a regular file is taken (a FIFO or a device is refused, nothing waits), and a
// file with further names (a hard link) is first replaced by a copy of its own beside it, so
// what is written stays in this folder. `create` makes a missing file (empty). Unbuffered:
// each write reaches the file at once. A failure gives the reason.
WriteResult open_record_file(QFile& file, const QString& path, bool create);

// Record files: record n is 1-based. A short last record does not count.
qint64 record_count(const QString& path, int record_size);
// Record n, or why there is none ("<file>: " and the cause: unreadable, too short).
Result<QByteArray> read_record(const QString& path, int record_size, qint64 n);
// Why a record file does not hold record n: it cannot be read, or it is too short.
Failure missing_record(const QString& path, int record_size, qint64 n);
// Every whole record, at most kMaxRecords (a larger file is read no further).
QList<QByteArray> read_all_records(const QString& path, int record_size);
// Writes record n in place (the file grows with zero records as needed).
WriteResult write_record(const QString& path, int record_size, qint64 n, const QByteArray& record);
// Replaces the whole file atomically with the given records (each padded/cut to record_size).
WriteResult write_records_file(const QString& path, int record_size, const QList<QByteArray>& records);

} // namespace kvl

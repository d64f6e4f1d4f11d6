#pragma once
#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: the Qt application, a scratch folder for readers that take
// a path, and a cursor over the input.
namespace kvl::fuzz {

// Creates the QCoreApplication once (readers use Qt's event-free parts only).
void init_qt();

// A folder of this process that lives until it ends.
QString scratch_dir();
// The folder `name` in the scratch folder, emptied (what an earlier input left is gone).
QString fresh_folder(const QString& name);
// Writes bytes to `name` in the scratch folder and returns its path.
QString scratch_file(const QString& name, const QByteArray& bytes);

// A picture file's bytes, or none where its header claims more than `most_pixels`: a reader that
// cannot scale as it reads (a BMP's) fills the whole picture in its decoder first, and a search
// that met one such picture spent most of its time on its likes. Pictures of any size are
// picture_bombs' and picture_readers'.
QByteArray within_pixels(const QByteArray& bytes, qint64 most_pixels);

// A broken promise of the code under test: the run ends as a finding, naming the check.
inline void check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (ok)
        return;
    std::fprintf(stderr, "check failed: %s:%d\n", file, line);
    std::abort();
}

// Turns the event loop until done() holds; a wait that does not end is a finding. Between
// events it sleeps (at most 5 ms): the timed processEvents() never waits, and a spinning wait
// took a core from the processes it waits for.
template <typename Done>
void wait_for(Done done, qint64 most_ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    QTimer wake;
    wake.setSingleShot(true);
    while (!done()) {
        check(clock.elapsed() < most_ms);
        if (events->processEvents(QEventLoop::AllEvents))
            continue;
        wake.start(5);
        events->processEvents(QEventLoop::WaitForMoreEvents);
    }
}

class Input;

// What a received folder can hold in place of a file (see folder_entries).
enum class EntryKind { File, Link, Fifo, Folder, HardLink, Sparse, FolderLink };

// Fills `folder` (made and emptied before) with up to `most` entries read from the input: per
// entry a kind byte (modulo 6 the kinds before FolderLink; a folder whose byte has bit 7 set is a
// folder link), a name up to NUL and a chunk of bytes. A file
// holds the bytes; a link and a hard link lead to a file outside the folder holding them; a
// sparse file is the bytes followed by a hole of (first byte + 1) * 4 KiB; a folder link leads to
// a folder outside holding a file of the bytes. Names that cannot be made
// (empty, ".", "..", with a "/", or beginning with ":", a resource path to Qt) are skipped. Gives
// the names made, in input order.
QStringList folder_entries(const QString& folder, Input& in, int most);

// Every control of an exported page file names a whole record of its kind (buttons "BU",
// sliders "LE"): a number 1..the count of whole records in the file.
void check_page_controls(const QByteArray& page_file, qint64 buttons, qint64 sliders);

// Reads the input front to back; past its end every read gives zero / empty.
class Input {
public:
    Input(const uint8_t* data, size_t size)
        : data_(reinterpret_cast<const char*>(data)), size_(size) { }
    explicit Input(const QByteArray& bytes) : data_(bytes.constData()), size_(size_t(bytes.size())) { }
    uint8_t byte() { return pos_ < size_ ? uint8_t(data_[pos_++]) : 0; }
    // Little-endian, low byte first.
    int int16()
    {
        const quint16 lo = byte();
        return int(qint16(quint16(lo | quint16(byte()) << 8)));
    }
    quint32 uint32()
    {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(byte()) << (8 * i);
        return v;
    }
    // Where the next read begins.
    size_t pos() const { return pos_; }
    // The next n bytes (fewer at the end).
    QByteArray take(size_t n);
    // A piece of binary data: a 16-bit little-endian length, then that many bytes.
    QByteArray chunk() { return take(size_t(quint16(int16()))); }
    // Bytes up to the next NUL (dropped) or the end.
    QByteArray field();
    QByteArray rest() { return take(size_ - pos_); }
    bool empty() const { return pos_ >= size_; }

private:
    const char* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace kvl::fuzz

#pragma once
// Hostile stand-ins for the files of a received folder, and a watchdog for the tests that
// meet them.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kvl::test {

// What a received folder can hold in a file's place: a FIFO, or a symbolic link to /dev/zero.
enum class Hostile { Fifo, Zero };
inline constexpr Hostile kHostileKinds[] = {Hostile::Fifo, Hostile::Zero};
// Puts one in path's place (a file there is removed first); false when it cannot be made.
bool make_hostile(const QString& path, Hostile kind);
// A second name for a file (a hard link), and how many names a file has (-1 when missing).
bool hard_link(const QString& existing, const QString& new_name);
qint64 link_count(const QString& path);
// For traces ("FIFO", "/dev/zero") and what a refusal of it says ("benannte Pipe", "Gerät").
std::string hostile_name(Hostile kind);
QString hostile_note(Hostile kind);

// A PNG whose header claims w x h pixels, its one row of data far too short for them: a reader
// that believes the header before decoding meets it.
QByteArray png_claiming(quint32 w, quint32 h);

// Pictures whose decoders work far beyond what they return:
// a progressive JPEG whose frame claims w x h pixels (a 16 x 16 picture's scans, the decoder
// holds w * h * 3 * 2 bytes of coefficients for it);
QByteArray jpeg_progressive_claiming(int w, int h);
// a progressive JPEG of side x side grey pixels whose first band of detail is sent `scans` times
// more (each scan is a pass over every block);
QByteArray jpeg_of_scans(int side, int scans);
// the same of grey pixels (one component: the decoder holds side * side * 2 bytes of coefficients);
QByteArray jpeg_of_grey_scans(int side, int scans);
// an interlaced PNG of w x h grey pixels, all black, its data compressed as far as zlib goes (a
// picture of 5600 x 5600 pixels takes about 30 KB; its reader decodes it whole, pass by pass);
QByteArray png_interlaced(int w, int h);
// a GIF of w x h pixels with one pixel of data (the decoder holds all w x h at four bytes).
QByteArray gif_of(int w, int h);
// a GIF of w x h pixels, two colours, whose image data (codes of three bits at first) are `codes`.
QByteArray gif_with(int w, int h, const QByteArray& codes);
// A picture of w x h pixels in `format` ("PNG", "JPEG", "BMP"), drawn with fine lines a pixel
// apart, so that any scaling shows; progressive for a JPEG when asked.
QByteArray striped_picture(int w, int h, const char* format, bool progressive = false);
// A picture in `format` ("PNG", ...) as Qt's writer makes it.
QByteArray picture_bytes(const QImage& img, const char* format);
// A PNG whose header says other things (a negative value keeps what it says), its check sum
// made again: a picture that claims a size its data does not hold, or another depth or colour type.
QByteArray png_reheaded(const QByteArray& png, qint64 w, qint64 h, int depth = -1, int colour = -1, int interlace = -1);
// A PNG with one more chunk after its header (a valid one, or `crc_off` to break its check sum).
QByteArray png_with_chunk(const QByteArray& png, const char* type, const QByteArray& data, bool crc_off = false);
// A GIF of an indexed picture, its codes compressed as a GIF writer does (the table grows to 12
// bits, then starts again), its rows interlaced when asked; `transparent`: that index is clear.
// `full_table_kept`: once full, the table is kept to the end instead of started again.
QByteArray gif_encoded(const QImage& indexed, bool interlaced = false, int transparent = -1,
                       bool full_table_kept = false);
// The process's peak memory (VmHWM, bytes), and a fresh start for it.
qint64 peak_memory(qint64 pid = 0);
void reset_peak_memory();

// Ends the test program when the scope is still running after `seconds`: a reader that waits
// on a FIFO or reads a device without end fails the run instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(const std::string& what, int seconds = 15);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace kvl::test

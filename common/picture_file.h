#pragma once
#include "common/answer_later.h"
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/atomic_file.h"
#include "common/regular_file.h"

class QIODevice;
class QObject;

namespace kvl {

// The most bytes a picture file of a project may have: Qt decodes no picture past 256 MB.
constexpr qint64 kMaxPictureFileBytes = 256 * 1024 * 1024;
// The largest page a panel project holds is 9999 x 9999 pixels: no picture has more pixels.
constexpr int kMaxPictureSide = 9999;
constexpr qint64 kMaxPicturePixels = qint64(kMaxPictureSide) * kMaxPictureSide;
// Bytes of a decoded pixel, as the budgets count them.
constexpr qint64 kPictureBytesPerPixel = 4;

// How a picture is decoded.
struct PictureRequest {
    QSize shown;                       // stretched over this many pixels: decoded no larger; empty: its own size
    qint64 max_bytes = 0;              // decoded smaller (keeping its shape) to fit; 0: no such limit
    LinkRule links = LinkRule::Follow; // Refuse: a link in the file's place is left out
    qint64 max_pixels = kMaxPicturePixels;
    // Only this part of the picture's own pixels (a background cut by its page); empty: all of it.
    QRect clip;
    // Processor time the program allows this picture (ms), never more than its pixels allow;
    // 0: what its pixels allow.
    qint64 work_limit_ms = 0;
    // A bitmap (which holds no transparency) shows the picture laid on this colour.
    QRgb backdrop = 0xFFFFFFFF;
};

// Why a picture's decode was left out, of the few reasons a decode can give.
enum class PictureFailure : quint8 {
    None,
    Unreadable,        // "nicht lesbar"
    NoPicture,         // "kein lesbares Bild"
    FileTooLarge,      // "die Datei ist zu groß (n Bytes)"
    TooManyPixels,     // "das Bild ist zu groß (w x h Bildpunkte, höchstens n)"
    NoRoom,            // "kein Platz mehr im Bildspeicher der Seite"
    TooLarge,          // "zu groß"
    TooLargeForBitmap, // "zu groß für eine Bitmap"
};
constexpr int kPictureFailures = 8;
// The reason for `path` a failure gives (the path, the words, `detail` in brackets where there is
// one): `own` is the picture's own size, `max_pixels` the most the request allowed, `file_bytes`
// the file's size.
QString picture_failure_reason(const QString& path, PictureFailure failure, QSize own = {}, qint64 max_pixels = 0,
                               qint64 file_bytes = 0, const QString& detail = {});

struct DecodedPicture {
    QImage image;   // null: none (missing file or left out)
    QSize own_size; // the picture's own size, once its header was read
    QSize covers;   // the part of the picture the image shows, at its own scale (from (0,0))
    QString why;    // why it was left out; "" when decoded or when the file is missing
    PictureFailure failure = PictureFailure::None; // what `why` says, where a decode made it
    // Processor time the decode took (ms), as the program measured its decoder; 0 when not
    // decoded in a decoder.
    qint64 work_ms = 0;
};

// A picture file of a received folder, decoded as asked: only a regular file is read (a FIFO
// or a device is left out at once, nothing waits), no picture of more than max_pixels, and no
// larger than it is shown: a large picture is decoded scaled, never at full size first.
// The decode runs in one of the suite's decoder processes (see picture_decoders.h), under a
// limit of memory and of time; the caller waits for it.
DecodedPicture decode_picture_file(const QString& path, const PictureRequest& request);
// Benchmarks only, never a program: decode_picture_file decodes in this process, without the
// decoders' limits, to measure what the decoder processes cost against it.
void decode_pictures_here_to_compare(bool here);

// The same decode in this process, without the processes' limits: the decoder program's inside,
// and the program's own pictures (never a file of a received folder).
// `ready`, when given, hears what the header told (own size, format) before the pixels are
// decoded, and may stop there with a reason.
struct PictureHeader {
    QSize own;                // invalid: the format tells it only by decoding
    QByteArray format;        // "jpeg", "png", ...
    bool progressive = false; // a progressive JPEG holds all its coefficients while it decodes
    int components = 3;       // a JPEG's colour components
    qint64 coefficient_bytes = 0; // a JPEG's coefficients of all components, as its frame tells (0: unknown)
    int bytes_per_pixel = 4;  // as the format decodes
    bool cuts_itself = false;   // its reader decodes only a part (else: the whole, then cut)
    bool scales_itself = false; // its reader decodes scaled (else: at its own size, then scaled)
    bool streamed = false;      // decoded row by row (streamed_pictures.h): a few rows held
    bool interlaced = false;    // its rows come in passes
};
DecodedPicture decode_picture_here(const QString& path, const PictureRequest& request,
                                   const std::function<QString(const PictureHeader&)>& ready = {});
// The same from a picture already open for reading (a decoder's handed descriptor, a sample in
// memory); `path` only names it in reasons.
DecodedPicture decode_open_picture(QIODevice& f, const QString& path, const PictureRequest& request,
                                   const std::function<QString(const PictureHeader&)>& ready = {});

// A picture of the program's own folder (the catalogue's pictures shipped with the program),
// decoded in this process without a decoder; nothing when its real path does not lie inside
// the real `program_folder` (a received picture: decode it through a decoder).
std::optional<DecodedPicture> decode_program_picture(const QString& path, const QString& program_folder,
                                                     const PictureRequest& request = {});

// The same at the picture's own size; `why` says why there is none.
QImage read_picture_file(const QString& path, QString* why = nullptr);

// The size a picture of `own` pixels is decoded at for a request (empty when it has no size).
QSize decoded_size(QSize own, const PictureRequest& request);
// The part of a picture of `own` pixels a request shows, at its own scale.
QRect covered_part(QSize own, const PictureRequest& request);

// Decodes a picture on a worker thread and hands the result to `done` on `owner`'s thread, unless
// the returned ticket was destroyed or the owner is gone by then (nothing is called then, and a
// decode not yet begun is skipped). The decode is the only work off the window thread: it touches
// no object of the program. Destroy the ticket before its owner.
std::unique_ptr<AnswerTicket> decode_picture_later(QObject* owner, const QString& path, const PictureRequest& request,
                                                    std::function<void(const DecodedPicture&)> done);
// The same for a decode of the caller's own (`decode` runs on a worker, and may wait there).
std::unique_ptr<AnswerTicket> decode_later(QObject* owner, std::function<DecodedPicture()> decode,
                                            std::function<void(const DecodedPicture&)> done);

// Picture files written as Windows bitmaps (24 bits a pixel) at their own size. A decoder process
// decodes each source and writes its rows as they come into a new file the program created beside
// the target and handed over; once all were converted, each one converted takes its target's place
// (so a source may be another's target). The program never holds the pictures. Returns the
// failures, each "file: why" ("zu groß", "zu aufwendig", "nicht lesbar", ...); none when all
// were written.
struct BitmapJob {
    QString source;
    QString target;
    // What shows through transparent parts: the colour the picture's preview shows it on.
    QRgb backdrop = 0xFFFFFFFF;
};
QStringList write_pictures_as_bitmaps(const std::vector<BitmapJob>& jobs, LinkRule links = LinkRule::Follow);
// The same on a worker thread; `done` hears the failures on `owner`'s thread, as decode_picture_later.
std::unique_ptr<AnswerTicket> write_bitmaps_later(QObject* owner, std::vector<BitmapJob> jobs,
                                                   std::function<void(const QStringList& failures)> done);

// Waits until no picture is decoding on a worker (tests; the end of the program).
void wait_for_picture_decodes();

// The decoded pictures one window holds, counted in bytes against a limit. Each picture is held
// under a key; a new picture under a key replaces the old one's bytes. A window's budget may be
// part of a budget its program's windows share: its pictures are counted there too, and its room
// is what the shared budget has left.
class PictureBudget {
public:
    explicit PictureBudget(qint64 limit)
        : limit_(limit) { }
    explicit PictureBudget(PictureBudget& shared)
        : limit_(shared.limit_), shared_(&shared) { }
    ~PictureBudget();
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;
    qint64 limit() const { return shared_ ? shared_->limit() : limit_; }
    void set_limit(qint64 limit) { limit_ = limit; }
    // What this budget's own keys hold (a shared one: what all its parts hold).
    qint64 held() const { return held_; }
    // The bytes a picture held under `key` may take, the key's present picture given back.
    qint64 room_for(int key) const;
    qint64 bytes_of(int key) const;
    void hold(int key, qint64 bytes);
    void hold(int key, const QImage& image) { hold(key, image.isNull() ? 0 : qint64(image.sizeInBytes())); }
    void drop(int key) { hold(key, 0); }

private:
    qint64 limit_;
    qint64 held_ = 0;
    PictureBudget* shared_ = nullptr;
    std::map<int, qint64> bytes_;
};

} // namespace kvl

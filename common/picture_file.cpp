#include "common/picture_file.h"
#include "common/fair_turns.h"
#include "common/picture_decoders.h"
#include "common/streamed_pictures.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <bit>
#include <type_traits>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>

#include <sys/stat.h>

namespace kvl {

namespace {

qint64 pixels_of(QSize s)
{
    return qint64(s.width()) * s.height();
}

// Deep pixels (16 bits a channel) would take twice what the budgets count.
QImage at_most_four_bytes(QImage image)
{
    if (image.depth() > 32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return image;
}

} // namespace

QString picture_failure_reason(const QString& path, PictureFailure failure, QSize own, qint64 max_pixels,
                               qint64 file_bytes, const QString& detail)
{
    QString what;
    switch (failure) {
    case PictureFailure::None:
        return {};
    case PictureFailure::Unreadable:
        what = QStringLiteral("nicht lesbar");
        break;
    case PictureFailure::NoPicture:
        what = QStringLiteral("kein lesbares Bild");
        break;
    case PictureFailure::FileTooLarge:
        what = QStringLiteral("die Datei ist zu groß (%1 Bytes)").arg(file_bytes);
        break;
    case PictureFailure::TooManyPixels:
        what = QStringLiteral("das Bild ist zu groß (%1 x %2 Bildpunkte, höchstens %3)")
                   .arg(own.width())
                   .arg(own.height())
                   .arg(max_pixels);
        break;
    case PictureFailure::NoRoom:
        what = QStringLiteral("kein Platz mehr im Bildspeicher der Seite");
        break;
    case PictureFailure::TooLarge:
        what = QStringLiteral("zu groß");
        break;
    case PictureFailure::TooLargeForBitmap:
        what = QStringLiteral("zu groß für eine Bitmap");
        break;
    }
    return file_failure(path, what, detail).reason;
}

QRect covered_part(QSize own, const PictureRequest& request)
{
    const QRect whole(QPoint(0, 0), own);
    return request.clip.isEmpty() ? whole : request.clip.intersected(whole);
}

QSize decoded_size(QSize own, const PictureRequest& request)
{
    if (own.isEmpty())
        return {};
    QSize t = own;
    if (!request.clip.isEmpty())
        t = request.clip.intersected(QRect(QPoint(0, 0), own)).size();
    if (t.isEmpty())
        return {};
    if (!request.shown.isEmpty())
        t = t.boundedTo(request.shown); // stretched: each axis no larger than shown
    if (request.max_bytes > 0) {
        const qint64 bytes = pixels_of(t) * kPictureBytesPerPixel;
        if (bytes > request.max_bytes) {
            if (request.max_bytes < kPictureBytesPerPixel)
                return {};
            const double f = std::sqrt(double(request.max_bytes) / double(bytes));
            t = QSize(std::max(1, int(std::floor(t.width() * f))), std::max(1, int(std::floor(t.height() * f))));
            const qint64 most = request.max_bytes / kPictureBytesPerPixel;
            if (pixels_of(t) > most) // one side was held at 1 pixel: the other takes what is left
                t = t.height() == 1 ? QSize(int(most), 1) : QSize(1, int(most));
        }
    }
    return t;
}

namespace {

// The coefficients a JPEG decoder keeps for the whole frame at `at` (two bytes each, 64 to a block;
// each component's blocks as its sampling gives them, rounded up to whole units); 0 when the frame
// is cut short.
qint64 jpeg_coefficient_bytes(const QByteArray& b, int at, int components)
{
    if (at + 10 + 3 * components > b.size())
        return 0;
    const qint64 height = (uchar(b[at + 5]) << 8) | uchar(b[at + 6]);
    const qint64 width = (uchar(b[at + 7]) << 8) | uchar(b[at + 8]);
    int hmax = 1, vmax = 1;
    for (int c = 0; c < components; ++c) {
        const uchar f = uchar(b[at + 11 + 3 * c]);
        hmax = std::max(hmax, int(f >> 4));
        vmax = std::max(vmax, int(f & 15));
    }
    qint64 bytes = 0;
    for (int c = 0; c < components; ++c) {
        const uchar f = uchar(b[at + 11 + 3 * c]);
        const qint64 hs = std::max(1, int(f >> 4)), vs = std::max(1, int(f & 15));
        const auto blocks = [](qint64 pixels, qint64 s, qint64 most, qint64 unit) {
            const qint64 n = (pixels * s + most * 8 - 1) / (most * 8);
            return (n + unit - 1) / unit * unit;
        };
        bytes += blocks(width, hs, hmax, hs) * blocks(height, vs, vmax, vs) * 64 * 2;
    }
    return bytes;
}

// A JPEG's frame header: whether it is progressive and how many components it has. Looks at
// the first bytes only; a header not found there counts as progressive with three components.
void read_jpeg_frame(const QByteArray& b, PictureHeader& h)
{
    h.progressive = true;
    h.components = 3;
    int i = 2; // after SOI
    while (i + 9 < b.size()) {
        if (uchar(b[i]) != 0xFF)
            return;
        const uchar m = uchar(b[i + 1]);
        if (m == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            h.progressive = m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
            h.components = std::max(1, int(uchar(b[i + 9])));
            h.coefficient_bytes = jpeg_coefficient_bytes(b, i, h.components);
            return;
        }
        const int length = (uchar(b[i + 2]) << 8) | uchar(b[i + 3]);
        if (length < 2)
            return;
        i += 2 + length;
    }
}

} // namespace

DecodedPicture decode_picture_here(const QString& path, const PictureRequest& request,
                                   const std::function<QString(const PictureHeader&)>& ready)
{
    QFile f;
    if (auto opened = open_regular_file(f, path, request.links); !opened) {
        DecodedPicture out;
        out.why = opened.error();
        return out;
    }
    return decode_open_picture(f, path, request, ready);
}

DecodedPicture decode_open_picture(QIODevice& f, const QString& path, const PictureRequest& request,
                                   const std::function<QString(const PictureHeader&)>& ready)
{
    DecodedPicture out;
    const auto left_out = [&](PictureFailure failure, const QString& detail = {}) {
        out.failure = failure;
        out.why = picture_failure_reason(path, failure, out.own_size, request.max_pixels, f.size(), detail);
        return out;
    };
    if (f.size() > kMaxPictureFileBytes)
        return left_out(PictureFailure::FileTooLarge);
    // Read through our descriptor: the reader never opens the name itself.
    QImageReader reader(&f);
    PictureHeader header;
    // The format first: some readers (ICO) tell it only before their header was read.
    header.format = reader.format();
    out.own_size = reader.size();
    header.own = out.own_size;
    if (header.format == "jpeg") {
        const qint64 at = f.pos();
        if (f.seek(0)) {
            read_jpeg_frame(f.peek(64 * 1024), header);
            f.seek(at);
        }
    }
    // Only the JPEG reader decodes a part, or scaled, without the whole picture first (others that
    // take the options decode it whole and then cut or scale).
    header.cuts_itself = header.scales_itself = header.format == "jpeg";
    // Some of Qt's readers give an undefined format for a header they refuse (a JPEG frame past
    // 65500 pixels): only a format that exists counts.
    using FormatValue = std::underlying_type_t<QImage::Format>;
    if (const FormatValue f = std::bit_cast<FormatValue>(reader.imageFormat());
        f > QImage::Format_Invalid && f < QImage::NImageFormats)
        header.bytes_per_pixel = std::max(1, QImage::toPixelFormat(QImage::Format(f)).bitsPerPixel() / 8);
    mark_streamed_picture(f, header);
    QSize target;
    if (out.own_size.isValid()) {
        if (pixels_of(out.own_size) > request.max_pixels)
            return left_out(PictureFailure::TooManyPixels);
        target = decoded_size(out.own_size, request);
        if (target.isEmpty())
            return left_out(PictureFailure::NoRoom);
        out.covers = covered_part(out.own_size, request).size();
        // Cut first, then scaled, where the format's reader does it while it decodes; the others
        // decode the whole picture and are cut and scaled below.
        if (out.covers != out.own_size && header.cuts_itself)
            reader.setClipRect(covered_part(out.own_size, request));
        if (target != out.covers && header.scales_itself && (header.cuts_itself || out.covers == out.own_size))
            reader.setScaledSize(target);
    }
    if (header.streamed) {
        if (ready) {
            if (QString why = ready(header); !why.isEmpty()) {
                out.why = why;
                return out;
            }
        }
        QString error;
        out.image = decode_streamed_picture(f, header, covered_part(out.own_size, request), target, &error);
        if (out.image.isNull())
            return left_out(PictureFailure::NoPicture, error);
        return out;
    }
    if (ready) {
        if (QString why = ready(header); !why.isEmpty()) {
            out.why = why;
            return out;
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return left_out(PictureFailure::NoPicture, reader.errorString());
    if (!out.own_size.isValid()) {
        // A format that tells its size only by decoding: held to the same limits afterwards.
        out.own_size = image.size();
        if (pixels_of(out.own_size) > request.max_pixels)
            return left_out(PictureFailure::TooManyPixels);
        target = decoded_size(out.own_size, request);
        if (target.isEmpty())
            return left_out(PictureFailure::NoRoom);
        out.covers = covered_part(out.own_size, request).size();
    }
    if (image.size() == out.own_size && out.covers != out.own_size) // a reader that cannot cut
        image = image.copy(covered_part(out.own_size, request));
    if (image.size() != target) { // a reader that cannot decode scaled
        // Scaled from 32-bit pixels; converted in place where the depth allows.
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    out.image = at_most_four_bytes(std::move(image));
    return out;
}

namespace {
std::atomic<bool> decoded_here_to_compare{false};
} // namespace

void decode_pictures_here_to_compare(bool here)
{
    decoded_here_to_compare = here;
}

DecodedPicture decode_picture_file(const QString& path, const PictureRequest& request)
{
    if (decoded_here_to_compare)
        return decode_picture_here(path, request);
    return decode_in_decoder(path, request);
}

std::optional<DecodedPicture> decode_program_picture(const QString& path, const QString& program_folder,
                                                     const PictureRequest& request)
{
    const QString folder = QFileInfo(program_folder).canonicalFilePath();
    const QString real = QFileInfo(path).canonicalFilePath();
    if (folder.isEmpty() || real.isEmpty() || !real.startsWith(folder + QLatin1Char('/')))
        return std::nullopt;
    return decode_picture_here(real, request);
}

QImage read_picture_file(const QString& path, QString* why)
{
    DecodedPicture d = decode_picture_file(path, PictureRequest{});
    if (why)
        *why = d.why;
    return d.image;
}

// ---- decoding on a worker ----

namespace {

// The workers' pool ends with the application: pictures not begun are dropped, the decoders
// are killed, and the workers waiting on them come back at once.
class PictureWorkers : public QThreadPool {
public:
    explicit PictureWorkers(QObject* parent) : QThreadPool(parent), turns(picture_decoder_count()) { }
    ~PictureWorkers() override
    {
        clear();
        turns.clear();
        close_picture_decoders();
        waitForDone(); // the workers ask for jobs in turn until none is left: before the turns go
    }
    FairTurns turns;
};

// Decodes are waited for on a pool of threads of their own, one for each decoder process and
// one kept for another window than the one whose pictures fill the decoders.
PictureWorkers& picture_pool()
{
    static QPointer<PictureWorkers> pool;
    if (!pool) {
        pool = new PictureWorkers(QCoreApplication::instance());
        pool->setMaxThreadCount(picture_decoder_count() + 1);
    }
    return *pool;
}

// A job for the workers in the turn of `owner`'s window: each worker started takes the next jobs
// in turn, whoever added them, as long as there is one it may start.
void start_in_turn(const QObject* owner, std::function<void()> job)
{
    PictureWorkers& pool = picture_pool();
    pool.turns.add(owner, std::move(job));
    pool.start([&pool] {
        for (;;) {
            auto [window, next] = pool.turns.next();
            if (!next)
                return;
            set_picture_window(window);
            next();
            set_picture_window(nullptr);
            pool.turns.done(window);
        }
    });
}

} // namespace

std::unique_ptr<AnswerTicket> decode_picture_later(QObject* owner, const QString& path, const PictureRequest& request,
                                                    std::function<void(const DecodedPicture&)> done)
{
    return decode_later(owner, [path, request] { return decode_picture_file(path, request); }, std::move(done));
}

std::unique_ptr<AnswerTicket> decode_later(QObject* owner, std::function<DecodedPicture()> decode,
                                            std::function<void(const DecodedPicture&)> done)
{
    auto ticket = std::make_unique<AnswerTicket>(owner);
    start_in_turn(owner, ticket->job<DecodedPicture>(std::move(decode), std::move(done)));
    return ticket;
}

QStringList write_pictures_as_bitmaps(const std::vector<BitmapJob>& jobs, LinkRule links)
{
    QStringList failures;
    std::vector<std::unique_ptr<AtomicFileWriter>> converted;
    for (const BitmapJob& job : jobs) {
        auto out = std::make_unique<AtomicFileWriter>(job.target);
        if (!out->open()) {
            failures.append(file_failure(job.target, out->error()).reason);
            continue;
        }
        PictureRequest request;
        request.links = links;
        request.backdrop = job.backdrop;
        // The decoder sends the bitmap's rows; the program writes them itself, each one checked.
        bool written = true;
        const DecodedPicture d = decode_in_decoder(job.source, request, [&](const QByteArray& bytes) {
            return written = written && out->write(bytes);
        });
        if (!written) {
            failures.append(file_failure(job.target, out->error()).reason);
            continue;
        }
        if (!d.why.isEmpty()) {
            failures.append(d.why);
            continue;
        }
        if (d.own_size.isEmpty()) {
            failures.append(file_failure(job.source, QStringLiteral("kein Bild")).reason);
            continue;
        }
        converted.push_back(std::move(out));
    }
    for (const auto& out : converted)
        if (!out->commit())
            failures.append(file_failure(out->path(), out->error()).reason);
    return failures;
}

std::unique_ptr<AnswerTicket> write_bitmaps_later(QObject* owner, std::vector<BitmapJob> jobs,
                                                   std::function<void(const QStringList& failures)> done)
{
    auto ticket = std::make_unique<AnswerTicket>(owner);
    start_in_turn(owner, ticket->job<QStringList>([jobs = std::move(jobs)] { return write_pictures_as_bitmaps(jobs); },
                                                  std::move(done)));
    return ticket;
}

void wait_for_picture_decodes()
{
    picture_pool().waitForDone();
}

// ---- budget ----

qint64 PictureBudget::bytes_of(int key) const
{
    const auto it = bytes_.find(key);
    return it == bytes_.end() ? 0 : it->second;
}

PictureBudget::~PictureBudget()
{
    if (shared_)
        shared_->held_ -= held_;
}

qint64 PictureBudget::room_for(int key) const
{
    const qint64 held = shared_ ? shared_->held() : held_;
    return std::max<qint64>(0, limit() - held + bytes_of(key));
}

void PictureBudget::hold(int key, qint64 bytes)
{
    qint64 before = 0;
    auto it = bytes_.find(key);
    if (it != bytes_.end()) {
        before = it->second;
        if (bytes == 0)
            bytes_.erase(it);
        else
            it->second = bytes;
    } else if (bytes != 0) {
        bytes_.emplace(key, bytes);
    }
    held_ += bytes - before;
    if (shared_)
        shared_->held_ += bytes - before;
}

} // namespace kvl

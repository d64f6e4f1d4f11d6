#include "common/picture_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace kvl {

namespace {

QString too_many_pixels(const QString& path, QSize own, qint64 max_pixels)
{
    return file_failure(path, QStringLiteral("das Bild ist zu groß (%1 x %2 Bildpunkte, höchstens %3)")
                                  .arg(own.width())
                                  .arg(own.height())
                                  .arg(max_pixels))
        .reason;
}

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

QSize decoded_size(QSize own, const PictureRequest& request)
{
    if (own.isEmpty())
        return {};
    QSize t = own;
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

DecodedPicture decode_picture_file(const QString& path, const PictureRequest& request)
{
    DecodedPicture out;
    QFile f;
    if (auto opened = open_regular_file(f, path, request.links); !opened) {
        out.why = opened.error();
        return out;
    }
    if (f.size() > kMaxPictureFileBytes) {
        out.why = file_failure(path, QStringLiteral("die Datei ist zu groß (%1 Bytes)").arg(f.size())).reason;
        return out;
    }
    // Read through our descriptor: the reader never opens the name itself.
    QImageReader reader(&f);
    out.own_size = reader.size();
    QSize target;
    if (out.own_size.isValid()) {
        if (pixels_of(out.own_size) > request.max_pixels) {
            out.why = too_many_pixels(path, out.own_size, request.max_pixels);
            return out;
        }
        if (request.defer_above_pixels > 0 && pixels_of(out.own_size) > request.defer_above_pixels) {
            out.deferred = true;
            return out;
        }
        target = decoded_size(out.own_size, request);
        if (target.isEmpty()) {
            out.why = file_failure(path, QStringLiteral("kein Platz mehr im Bildspeicher der Seite")).reason;
            return out;
        }
        if (target != out.own_size)
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        out.why = file_failure(path, QStringLiteral("kein lesbares Bild"), reader.errorString()).reason;
        return out;
    }
    if (!out.own_size.isValid()) {
        // A format that tells its size only by decoding: held to the same limits afterwards.
        out.own_size = image.size();
        if (pixels_of(out.own_size) > request.max_pixels) {
            out.why = too_many_pixels(path, out.own_size, request.max_pixels);
            return out;
        }
        target = decoded_size(out.own_size, request);
        if (target.isEmpty()) {
            out.why = file_failure(path, QStringLiteral("kein Platz mehr im Bildspeicher der Seite")).reason;
            return out;
        }
    }
    if (image.size() != target) // a reader that cannot decode scaled
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.image = at_most_four_bytes(std::move(image));
    return out;
}

QImage read_picture_file(const QString& path, QString* why)
{
    DecodedPicture d = decode_picture_file(path, PictureRequest{});
    if (why)
        *why = d.why;
    return d.image;
}

// ---- decoding on a worker ----

struct PictureTicket::State {
    std::mutex lock;
    QObject* owner = nullptr; // null once the ticket was dropped
    std::atomic<bool> wanted{true};
};

PictureTicket::PictureTicket()
    : state_(std::make_shared<State>())
{
}

PictureTicket::~PictureTicket()
{
    state_->wanted = false;
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->owner = nullptr;
}

namespace {

// Decodes run on a pool of their own, at most four at once (each holds one picture's rows).
QThreadPool& picture_pool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    }
    return *pool;
}

} // namespace

std::unique_ptr<PictureTicket> decode_picture_later(QObject* owner, const QString& path, const PictureRequest& request,
                                                    std::function<void(const DecodedPicture&)> done)
{
    auto ticket = std::make_unique<PictureTicket>();
    std::shared_ptr<PictureTicket::State> state = ticket->state_;
    state->owner = owner;
    PictureRequest whole = request;
    whole.defer_above_pixels = 0;
    picture_pool().start([state, path, whole, done = std::move(done)]() mutable {
        if (!state->wanted)
            return;
        DecodedPicture d = decode_picture_file(path, whole);
        const std::lock_guard<std::mutex> hold(state->lock);
        if (!state->owner)
            return;
        QMetaObject::invokeMethod(
            state->owner,
            [state, d = std::move(d), done = std::move(done)] {
                if (state->wanted)
                    done(d);
            },
            Qt::QueuedConnection);
    });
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

qint64 PictureBudget::room_for(int key) const
{
    return std::max<qint64>(0, limit_ - held_ + bytes_of(key));
}

void PictureBudget::hold(int key, qint64 bytes)
{
    auto it = bytes_.find(key);
    if (it != bytes_.end()) {
        held_ -= it->second;
        if (bytes == 0) {
            bytes_.erase(it);
            return;
        }
        it->second = bytes;
    } else if (bytes != 0) {
        bytes_.emplace(key, bytes);
    }
    held_ += bytes;
}

} // namespace kvl

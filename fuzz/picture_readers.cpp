// The decoder's side in this process, where the sanitizers see it: a request as the decoder reads
// it off its socket, and picture files built from the input (PNG, JPEG baseline and progressive,
// GIF with its extension blocks, BMP, ICO, XPM, under right and wrong names) through the
// decoder's own decode and the row-by-row readers. The input reads as picture_door's (its seeds
// serve both), then the request's bytes. A picture that needs more than a small share is left
// out: the readers' limits are the decoder processes' to bear (picture_door).
#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/picture_inputs.h"

#include <QDir>
#include <QFile>
#include <QImage>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// What a picture decoded here may take: a million pixels and what they need.
constexpr qint64 kMostPixels = 1024 * 1024;
constexpr qint64 kMostNeed = 64 * 1024 * 1024;

void request_read(const QByteArray& bytes)
{
    using namespace picture_protocol;
    Request r;
    if (!read_request(bytes, r))
        return;
    check(r.granted >= 0 && r.granted <= kPictureDecoderMemory && r.wanted <= kBitmap);
    // What the decoder read is what the program would have sent.
    Request again;
    check(read_request(request_message(r), again));
    check(again.ticket == r.ticket && again.path == r.path && again.picture.shown == r.picture.shown &&
          again.picture.max_pixels == r.picture.max_pixels && again.picture.clip == r.picture.clip &&
          again.granted == r.granted);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvl::fuzz::init_qt();
    Input in(data, size);
    const QString folder = kvl::fuzz::fresh_folder(QStringLiteral("pictures"));
    const uint8_t flags = in.byte();
    in.int16(); // picture_door's budget
    const int count = 1 + in.byte() % 3;
    for (int key = 0; key < count; ++key) {
        const QString path = QDir(folder).filePath(QLatin1String(fuzz::kPictureNames[in.byte() % std::size(fuzz::kPictureNames)]));
        QFile::remove(path);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(fuzz::picture_from(in));
        f.close();
        const QSize asked(1 + (in.byte() % 200), 1 + (in.byte() % 200));
        fuzz::streamed_here(path, asked, kMostPixels);
        PictureRequest request;
        if (key == 0 && (flags & 2))
            request.clip = QRect(QPoint(0, 0), asked);
        else
            request.shown = asked;
        const DecodedPicture d = decode_picture_here(path, request, [&](const PictureHeader& h) {
            const bool small = h.own.isValid() && qint64(h.own.width()) * h.own.height() <= kMostPixels &&
                               picture_decode_memory(h, request) <= kMostNeed;
            return small ? QString() : QStringLiteral("-");
        });
        if (!d.image.isNull()) {
            check(d.why.isEmpty());
            check(d.image.width() <= asked.width() && d.image.height() <= asked.height());
            check(d.covers.width() <= d.own_size.width() && d.covers.height() <= d.own_size.height());
        }
    }
    request_read(in.rest());
    return 0;
}

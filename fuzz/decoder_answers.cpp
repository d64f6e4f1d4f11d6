// The program's side of the decoders' protocol: a decoder that answers as the input says (the
// lying decoder's script: needs, pictures with their pixels, messages of any length, tickets of
// other requests, crashes). Whatever it says, a picture comes back no larger than asked, in a
// format of 32 bits a pixel, or not at all and named; the share comes back to 0; no more
// decoders run than the cap; a header query gives a size within the pixel limit or a reason.
#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "fuzz/fuzz_support.h"

#include <QDir>
#include <QFile>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvl::fuzz::init_qt();
    static const QString folder = kvl::fuzz::fresh_folder(QStringLiteral("decoder_answers"));
    static const QString script = QDir(folder).filePath(QStringLiteral("script"));
    static const QString picture = kvl::fuzz::scratch_file(QStringLiteral("decoded.png"), QByteArrayLiteral("\x89PNG"));
    static const bool set = [] {
        // A decoder starts with an empty environment: the stand-in reads the script beside its
        // link, named for the lie.
        const QString liar = QDir(folder).filePath(QStringLiteral("lie-script"));
        QFile::remove(liar);
        check(QFile::link(QStringLiteral(KVL_LYING_DECODER), liar));
        set_picture_decoder_program(liar);
        return true;
    }();
    (void)set;
    Input in(data, size);
    const uint8_t flags = in.byte();
    const QSize asked(1 + in.byte() % 64, 1 + in.byte() % 64);
    // Written beside and renamed: a decoder reads the whole script or the one before.
    {
        const QString beside = script + QStringLiteral(".new");
        QFile f(beside);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(in.rest());
        f.close();
        QFile::remove(script);
        check(QFile::rename(beside, script));
    }
    if (flags & 1) {
        const PictureHeaderAnswer h = read_picture_header_in_decoder(picture);
        if (h.why.isEmpty()) {
            check(!h.own.isValid() || qint64(h.own.width()) * h.own.height() <= kMaxPicturePixels);
            check(h.format.size() <= 16);
        }
    } else {
        PictureRequest request;
        if (flags & 2)
            request.clip = QRect(QPoint(0, 0), asked);
        else
            request.shown = asked;
        if (flags & 4)
            request.max_bytes = qint64(asked.width()) * asked.height() * 2;
        const DecodedPicture d = decode_in_decoder(picture, request);
        if (!d.image.isNull()) {
            check(d.image.width() <= asked.width() && d.image.height() <= asked.height());
            check(request.max_bytes == 0 || d.image.sizeInBytes() <= request.max_bytes);
            check(d.image.depth() == 32);
            check(d.why.isEmpty());
        }
    }
    check(picture_decoder_memory_held() == 0);
    check(picture_decoder_pids().size() <= size_t(kMaxPictureDecoders));
    return 0;
}

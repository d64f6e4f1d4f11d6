// The door for received pictures (picture_door, picture_bombs): picture files built from the
// input (PNG, JPEG baseline and progressive, GIF, BMP, ICO, XPM, under right and wrong names, with
// headers that claim sizes up to the target's most) go through a page window's pictures (PagePictures: the budget, the decoder processes); the
// readers themselves run in this process in picture_readers. Whatever the file, the page
// finishes once, every picture is shown no larger than asked or left out with a reason, the budget holds, and the decoders give back
// their memory; a decoder that works too long or takes too much is the door's to end, so a scan
// bomb or a coefficient bomb that reached this process would show as a time-out or out-of-memory.
#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "designer/core/element_pictures.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/picture_inputs.h"
#include "fuzz/picture_page.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QObject>
#include <map>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace kvl::fuzz {

void picture_page_input(const uint8_t* data, size_t size, int most_side)
{
    kvl::fuzz::init_qt();
    Input in(data, size);
    const QString folder = kvl::fuzz::fresh_folder(QStringLiteral("pictures"));
    const uint8_t flags = in.byte();
    const qint64 budget = 1 + qint64(quint16(in.int16())) * 64;

    QObject owner;
    std::map<int, QImage> shown;
    std::map<int, QSize> asked;
    PagePictures pictures(&owner, [&](int key, const DecodedPicture& d) {
        check(!d.image.isNull());
        const QSize most = asked[key];
        check(d.image.width() <= most.width() && d.image.height() <= most.height());
        check(d.covers.width() <= d.own_size.width() && d.covers.height() <= d.own_size.height());
        shown[key] = d.image;
    }, (flags & 1) ? budget : kPagePictureBudget);
    const int count = 1 + in.byte() % 3;
    for (int key = 0; key < count; ++key) {
        const QString path = QDir(folder).filePath(QLatin1String(fuzz::kPictureNames[in.byte() % std::size(fuzz::kPictureNames)]));
        QFile::remove(path);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(fuzz::picture_from(in, most_side));
        f.close();
        QSize size(1 + (in.byte() % 200), 1 + (in.byte() % 200));
        asked[key] = size;
        if (key == 0 && (flags & 2)) // the page's picture: its own size, cut by the page
            pictures.want(key, path, QSize(), size);
        else
            pictures.want(key, path, size);
    }
    int finished = 0;
    QStringList left_out;
    pictures.finish([&](const QStringList& l) {
        ++finished;
        left_out = l;
    });
    // Each picture ends within its decoder's limits (on a busy machine, ten times its time).
    kvl::fuzz::wait_for([&] { return finished > 0 && pictures.pending() == 0; }, 30000);
    check(finished == 1);
    check(int(shown.size() + left_out.size()) <= count);
    for (const QString& why : left_out)
        check(!why.isEmpty());
    qint64 held = 0;
    for (const auto& [key, image] : shown)
        held += image.sizeInBytes();
    check(pictures.budget().held() == held);
    check(held <= pictures.budget().limit());
    check(picture_decoder_memory_held() == 0);
}

} // namespace kvl::fuzz

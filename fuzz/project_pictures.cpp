// Pictures of a panel project folder: the lookup and load of element and page pictures
// (load_project_picture), the export's conversion of one picture to a scaled PNG or BMP
// (convert_picture), and the button kit's picture steps on a loaded base and key picture.
#include "common/utilities.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_records.h"
#include "designer/export/export_pictures.h"
#include "designer/properties/kit_compositing.h"
#include "fuzz/fuzz_support.h"
#include <QDir>
#include <QFileInfo>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

void kit_steps(const QImage& base, const QImage& key, Input& in)
{
    ButtonKit kit;
    kit.set_base(base);
    check(kit.ScaleBase_Pic.width() <= ButtonKit::kMaxBase && kit.ScaleBase_Pic.height() <= ButtonKit::kMaxBase);
    if (kit.original_size_allowed())
        kit.base_original_size();
    kit.set_base_width(in.int16());
    kit.set_base_height(in.int16());
    check(kit.ScaleBase_Pic.width() <= ButtonKit::kMaxBase && kit.ScaleBase_Pic.height() <= ButtonKit::kMaxBase);
    const uint8_t flags = in.byte();
    kit.next(flags & 1); // page 1 left: the base taken
    kit.set_key_picture(key);
    kit.pick_transparent(QPoint(in.int16(), in.int16()));
    kit.set_transparent_mode(flags & 2);
    kit.next(true); // page 2 left: the key picture put on the base
    kit.set_key_x(in.int16());
    kit.set_key_y(in.int16());
    kit.set_key_width(in.int16());
    kit.set_key_height(in.int16());
    check(kit.pictDest.size() == kit.Picture1.size());
    kit.set_text_x(in.int16());
    kit.set_text_y(in.int16());
    kit.temp_store();
    kit.set_base(kit.Temp_Pic);
    kit.previous();
    kit.to_start();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    const uint8_t mode = in.byte();
    const QString folder = fuzz::fresh_folder(QStringLiteral("pictures"));
    // Names in another case than the program asks for; pictures within what the kit decodes its
    // base within (16 MB at 32 bits).
    fuzz::scratch_file(QStringLiteral("pictures/b_0_1.bmp"), fuzz::within_pixels(in.chunk(), ButtonKit::kBaseDecodeBytes / 4));
    fuzz::scratch_file(QStringLiteral("pictures/L_1_2.BMP"), fuzz::within_pixels(in.chunk(), ButtonKit::kBaseDecodeBytes / 4));
    const FolderIndex index(folder);
    // Decoded within 1 MB (a larger picture comes back scaled down to fit): the kit scales its
    // base to at most kMaxBase a side, and its steps are the same on a smaller picture. At the
    // kit's own kBaseDecodeBytes each large base was 16 MB of the decoder's work, of its way here
    // through the socket and of smooth scaling, which took most of a run.
    PictureRequest kit_request;
    kit_request.max_bytes = 1024 * 1024; // 512 x 512, past kMaxBase
    static_assert(1024 * 1024 < ButtonKit::kBaseDecodeBytes && 512 > ButtonKit::kMaxBase);
    const DecodedPicture base_decoded = load_project_picture(index, button_picture(1, 0), kit_request);
    const QImage& base = base_decoded.image;
    const QImage key = load_project_picture(index, knob_picture(2), kit_request).image;
    check(load_project_picture(index, page_picture(3), kit_request).image.isNull());

    // The export's conversion, to the format of the target's extension; small sizes (a run stays
    // short), the longest side allowed, or one past it, which is refused unread. Its own size
    // (0 x 0) only for a picture within the kit's bound: a larger one is converted to 1 x 1.
    QSize scaled = mode & 2   ? QSize(kMaxScaledPictureSide + 1, 1)
                   : mode & 4 ? QSize(1, kMaxScaledPictureSide)
                              : QSize(in.int16() % 512, in.int16() % 512);
    if (scaled.isNull() && (base.isNull() || base.size() != base_decoded.own_size))
        scaled = QSize(1, 1);
    const QString target = QDir(folder).filePath(mode & 1 ? QStringLiteral("out.bmp") : QStringLiteral("out.png"));
    const QString reason = convert_picture(index.find(button_picture(1, 0)), target, scaled);
    check(reason.isEmpty() == QFileInfo(target).isFile());
    check(!(mode & 2) || !reason.isEmpty());
    check((mode & 6) != 4 || base.isNull() || reason.isEmpty()); // the longest side allowed passes
    if (reason.isEmpty()) {
        QImage back;
        check(back.load(target));
        check(scaled.isNull() || back.size() == scaled);
    }

    kit_steps(base, key, in);
    return 0;
}

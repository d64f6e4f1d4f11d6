#pragma once
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "common/picture_file.h"

class QIODevice;

namespace kvl {

// Large PNG and GIF pictures are decoded row by row in this process's own code: each row is
// scaled as it comes (an average over the area each decoded pixel covers), or only the rows and
// columns of a cut are kept, so the whole picture is never held; Qt's readers decode such a
// picture whole at its own size first. Pictures that would take no more than this at four bytes a
// pixel keep Qt's readers.
constexpr qint64 kStreamedPictureBytes = 16 * 1024 * 1024;

// Sets header.streamed where the picture on `device` (its header read into `header`) is decoded
// row by row: a PNG that is not interlaced, or a GIF whose first frame has a colour table and
// fills the picture, larger than kStreamedPictureBytes; and header.interlaced. Reads from the
// start of the device and leaves it where it was.
void mark_streamed_picture(QIODevice& device, PictureHeader& header);

// What a streamed decode holds besides its result: a few rows at the picture's own width and
// the sums of one row at the decoded width (an interlaced GIF that is scaled: also one byte for
// each pixel of the part it shows).
qint64 streamed_picture_memory(const PictureHeader& header, const PictureRequest& request);

// Decodes `part` of a picture that streams, from the start of `device`, at `target` pixels: the
// part's pixels as they are when target is its size, else averaged down to it. The colours are
// those Qt's reader gives (ARGB32 or RGB32; scaled pixels with alpha premultiplied). A null image,
// and `error` says why, when the data is not a readable picture.
QImage decode_streamed_picture(QIODevice& device, const PictureHeader& header, QRect part, QSize target,
                               QString* error);

} // namespace kvl

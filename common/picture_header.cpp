/*
 * Tells a picture's format and own size from its bytes; the other header fields keep their
 * defaults.
 */
#include "common/picture_header.h"

#include <QImageReader>
#include <QIODevice>

namespace kvl {

PictureHeader read_picture_header(QIODevice& device)
{
    const qint64 at = device.isSequential() ? 0 : device.pos();
    PictureHeader out;
    {
        // The inner block ends the reader before the device is moved back.
        QImageReader reader(&device);
        reader.setDecideFormatFromContent(true); // the bytes, never the file's name
        out.format = reader.format();
        if (!out.format.isEmpty())
            out.own = reader.size();
    }
    if (!device.isSequential())
        device.seek(at);
    return out;
}

} // namespace kvl

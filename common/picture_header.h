#pragma once
#include <QByteArray>
#include <QSize>

class QIODevice;

namespace kvl {

// What a picture file's header says, whatever its name: the format its bytes hold ("png",
// "jpeg", "bmp", ...; empty when no reader knows them) and its size in pixels (invalid when the
// format tells it only by decoding).
struct PictureHeader {
    QByteArray format;
    QSize size;
};

// Reads the header of an opened picture (regular_file.h opens it); no pixel is decoded and the
// device is left where it was.
PictureHeader read_picture_header(QIODevice& device);

} // namespace kvl

#pragma once
#include "common/picture_file.h"

class QIODevice;

namespace kvl {

// What an opened picture's header says, whatever its name: the format its bytes hold (empty
// when no reader knows them) and its size (invalid when the format tells it only by decoding).
// Reads the header of an opened picture (regular_file.h opens it); no pixel is decoded and the
// device is left where it was.
PictureHeader read_picture_header(QIODevice& device);

} // namespace kvl

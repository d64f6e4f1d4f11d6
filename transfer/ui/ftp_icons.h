#pragma once
#include "transfer/file_icons.h"

#include <QIcon>

namespace kvl {

// The picture of a pane row (the window's PicBox pictures), drawn once and kept. A symbolic
// link's picture carries an arrow in its lower left corner.
QIcon ftp_file_icon(FileIcon icon, bool link = false);

} // namespace kvl

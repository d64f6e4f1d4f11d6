#pragma once
#include "transfer/file_icons.h"

#include <QIcon>

namespace kvl {

// The picture of a pane row (the window's PicBox pictures), drawn once and kept.
QIcon ftp_file_icon(FileIcon icon);

} // namespace kvl

#pragma once
#include <QImage>
#include <QString>
#include <memory>

class QTemporaryFile;

namespace kvl {

// A picture on the clipboard is taken as its encoded bytes (PNG, BMP, JPEG, GIF, ...), never as a
// decoded image: whatever program put it there, it is decoded by the decoder processes like any
// received picture.

// Puts a picture of the program's own on the clipboard: as an image and as PNG bytes, so that a
// paste here reads it like one from elsewhere.
void put_picture_on_clipboard(const QImage& picture);

// Whether the clipboard holds a picture as encoded bytes now.
bool clipboard_has_picture();

// The clipboard's picture: its encoded bytes in a private temporary file (the owner alone may read
// it), removed when the last holder lets go. Null when the clipboard holds none, or its bytes
// cannot be kept; `why` says why then.
std::shared_ptr<QTemporaryFile> clipboard_picture_file(QString* why = nullptr);

} // namespace kvl

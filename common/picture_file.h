#pragma once
#include <QImage>
#include <QString>

namespace kvl {

// The most bytes a picture file of a project may have: Qt decodes no picture past 256 MB.
constexpr qint64 kMaxPictureFileBytes = 256 * 1024 * 1024;

// A picture file of a received folder, decoded: only a regular file is read (a FIFO or a
// device gives a null picture at once, nothing waits). `why` says why there is none.
QImage read_picture_file(const QString& path, QString* why = nullptr);

} // namespace kvl

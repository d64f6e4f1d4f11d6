// Model code: it may wait for a decoder (it runs off the window thread), never parse a picture.
#include "common/picture_file.h"

QSize size_of(const QString& path, QFile& f)
{
    const QImage waited = read_picture_file(path);
    const PictureHeader h = read_picture_header(f);
    const PictureHeaderAnswer answer = kvl::read_picture_header_in_decoder(path);
    return waited.size();
}

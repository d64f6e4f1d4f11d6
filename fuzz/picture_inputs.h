#pragma once
#include "fuzz/fuzz_support.h"
#include <QByteArray>
#include <QSize>
#include <QString>

// Picture files built from a fuzz input, for the picture targets.
namespace kvl::fuzz {

// A picture file from the input: a template (PNG, JPEG baseline and progressive, BMP, ICO, XPM)
// whose bytes the input overwrites at places it names (a JPEG's frame size among them), a GIF of
// any size with extension blocks, or the input's bytes as they are; past 0x80 a raw kind byte
// asks for a picture built from a few bytes (a long LZW stream, many chunks). The sizes the
// builders write are at most `most_side` a side (the input's patches may still claim any).
QByteArray picture_from(Input& in, int most_side = 0xFFFF);

// The row-by-row readers on the file at `path` here in this process, where the sanitizers see
// them: a GIF or non-interlaced PNG of up to `most` pixels, decoded whole or scaled down to `size`.
void streamed_here(const QString& path, QSize size, qint64 most);

// The names a picture file is written under (kind by the name's ending, and a name without one).
inline const char* const kPictureNames[] = {"B_0_1.BMP", "B_0_2.png", "P_3.jpg", "K_4.gif", "B_1_5.ico", "T_6.xpm", "x"};

} // namespace kvl::fuzz

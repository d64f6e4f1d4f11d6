#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "common/picture_file.h"

namespace kvl {

// Received pictures are decoded in the suite's decoder program (kvl_picture_decoder in the
// program folder), a few processes kept and reused, started when the first picture is asked for.
// Each picture first tells from its header what it needs: the decoded pixels, the whole picture
// where its format cannot decode scaled or cut, and a progressive JPEG's coefficients. A picture
// that needs more than the decoders' shared memory is left out at once ("zu groß"); otherwise it
// waits for its share, and its process decodes under a data limit of that share and a limit of
// processor time that follows its pixels. A process that passes either limit, crashes or hangs is
// killed and replaced; its picture is left out and named ("zu groß", "zu aufwendig",
// "nicht lesbar"); its share is given back. Pixels come back raw over the process's socket.

// Decoder processes at most, and the memory all their pictures may take together: a photo of 24
// megapixels, progressive with full colour resolution, decodes whole within it with room.
constexpr int kMaxPictureDecoders = 4;
constexpr qint64 kPictureDecoderMemory = 256 * 1024 * 1024;
// Processor time a picture may take: a base, and so much per pixel of the picture's own size.
constexpr qint64 kPictureDecodeBaseMs = 300;
constexpr qint64 kPictureDecodeNsPerPixel = 100;

// The decoders a program keeps (at most this many, never fewer than one).
int picture_decoder_count();

// The memory a picture of this header needs to be decoded as asked (bytes).
qint64 picture_decode_memory(const PictureHeader& header, const PictureRequest& request);
// Processor time a picture of `own` pixels may take (milliseconds).
qint64 picture_decode_time_ms(QSize own);

// The decoder program: its path (default: kvl_picture_decoder beside this program).
void set_picture_decoder_program(const QString& path);
QString picture_decoder_program();

// The decode through a decoder process (decode_picture_file).
DecodedPicture decode_in_decoder(const QString& path, const PictureRequest& request);
// The same decode, written by the decoder as a Windows bitmap into `bitmap_fd` (a new file the
// program created and hands over) instead of coming back: no pixels come back, `why` says why
// nothing was written.
DecodedPicture decode_in_decoder(const QString& path, const PictureRequest& request, int bitmap_fd);

// The decoder program's loop on its socket `fd`: one request after the other until the socket
// closes. Returns the process's exit code.
int run_picture_decoder(int fd);

// Tests: called on the decoding thread with a decoder's process id and the picture's path once
// the decoder has read the picture's header and waits to decode it (it cannot have answered
// yet); null to stop.
void set_picture_decode_started_hook(std::function<void(qint64 pid, const QString& path)> hook);
// The process ids of the decoders running now, and the memory their pictures hold now.
std::vector<qint64> picture_decoder_pids();
qint64 picture_decoder_memory_held();

} // namespace kvl

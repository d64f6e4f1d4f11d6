#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "common/picture_file.h"
#include "common/picture_protocol.h"

namespace kvl {

// Received pictures are decoded in the suite's decoder program (kvl_picture_decoder in the
// program folder), a few processes kept and reused, started when the first picture is asked for.
// Each picture first tells from its header what it needs: the decoded pixels, the whole picture
// where its format cannot decode scaled or cut, and a progressive JPEG's coefficients. A request
// comes with a little memory granted ahead: a picture that needs no more decodes at once, without
// telling. A picture that needs more than the decoders' shared memory is left out at once ("zu
// groß"); otherwise it waits for its share, and its process decodes under a data limit of that
// share and a limit of processor time that follows its pixels. A process that passes either limit, crashes or hangs is
// killed and replaced; its picture is left out and named ("zu groß", "zu aufwendig",
// "nicht lesbar"); its share is given back. Pixels come back raw over the process's socket.
// A decoder parses hostile bytes, so the program believes none of its answers unchecked: each
// carries its request's ticket, a picture is no larger than asked and its bytes no more than its
// size, its format and its granted need; a need is not below 0; limits of time come from the
// program's own request; a reason is one of a fixed list, in the program's own words; while it
// works its threads and address space stay within what it was granted. At the program's end its
// decoders are killed, never waited for.

// Decoder processes at most, and the memory all their pictures may take together: a photo of 24
// megapixels, progressive with full colour resolution, decodes whole within it with room.
constexpr int kMaxPictureDecoders = 4;
constexpr qint64 kPictureDecoderMemory = 256 * 1024 * 1024;
// Processor time a picture may take: a base, and so much per pixel the program allows it (an
// ordinary picture takes less than a quarter of it on a quiet machine), never more than the
// bound on the clock below.
constexpr qint64 kPictureDecodeBaseMs = 1000;
constexpr qint64 kPictureDecodeNsPerPixel = 400;
// The time a picture's header may take to be read (processor time).
constexpr qint64 kPictureHeaderMs = 1000;
// Time on the clock a picture may take at most, however busy the machine: its processor time
// eight times over and a start, never more than this.
constexpr qint64 kPictureDecodeMaxWallMs = 30000;
// A decoder that neither runs nor waits for its disk and takes no processor time this long is
// stuck (stopped, or waiting for nothing).
constexpr qint64 kPictureDecoderStuckMs = 2000;

// What a decoder may map past its start and the decoders' memory, shared and growing mappings
// included (its threads' stacks, the readers' tables): its address space is limited to that.
constexpr qint64 kDecodeSpaceSlack = 64 * 1024 * 1024;

// An idle decoder is watched between pictures: one that holds more memory than this (resident,
// shared pages included), more address space or threads than once it was ready, or takes
// processor time, is ended at once and replaced: what a decoder holds between pictures is its
// libraries and a little heap.
constexpr qint64 kIdlePictureDecoderBytes = 96 * 1024 * 1024;

// A build with the address sanitizer: its shadow memory takes terabytes of address space, so a
// decoder's address space is not limited there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The decoders a program keeps (at most this many, never fewer than one).
int picture_decoder_count();

// The memory a picture of this header needs to be decoded as asked (bytes).
qint64 picture_decode_memory(const PictureHeader& header, const PictureRequest& request);
// Processor time a picture of `own` pixels may take (milliseconds).
qint64 picture_decode_time_ms(QSize own);
// Processor time the program allows a request (milliseconds): its own work limit when set, else
// the time of the pixels it allows; `said` (what a decoder said of the picture's own size) can
// only make it shorter.
qint64 picture_work_limit_ms(const PictureRequest& request, QSize said = {});
// Time on the clock a picture of that processor time may take (milliseconds).
qint64 picture_wall_limit_ms(qint64 work_limit_ms);
// Whether a decoder's picture is one the program takes back for a request: no larger than shown,
// than its cut, than its pixels and bytes allow.
bool picture_answer_fits(QSize size, const PictureRequest& request);

// The decoder program: its path (default: kvl_picture_decoder beside this program). Idle
// decoders of the program before end.
void set_picture_decoder_program(const QString& path);
QString picture_decoder_program();

// The decode through a decoder process (decode_picture_file).
DecodedPicture decode_in_decoder(const QString& path, const PictureRequest& request);
// The same decode at the picture's own size, coming back as a Windows bitmap (24 bits a pixel, the
// last row first) that is handed to `write` piece by piece as it comes, each row checked: the
// bitmap's header (made by the program), then each row. False from `write` stops it. No pixels
// come back in the result; `why` says why the bitmap is not whole.
using BitmapWriter = std::function<bool(const QByteArray& bytes)>;
DecodedPicture decode_in_decoder(const QString& path, const PictureRequest& request, const BitmapWriter& write);

// What a decoder read from a picture's header: its own size (invalid when the format tells it
// only by decoding) and format (empty when no reader knows the bytes), or why it could not.
struct PictureHeaderAnswer {
    QSize own;
    QByteArray format;
    QString why; // "" when the header was read
};
// A picture's header read in a decoder process, which then stops before the pixels: the program
// never parses a received picture itself. Waits for the decoder (never on a window thread).
PictureHeaderAnswer read_picture_header_in_decoder(const QString& path, LinkRule links = LinkRule::Follow);

// The window whose pictures this thread decodes from now on (null: none), set by the workers
// that decode the windows' pictures in turns: a picture that waits for room in the decoders'
// memory gets it in the turn of its window (the window granted room longest ago first), and in
// its window in the order of coming; one that waits behind others gives its decoder to them.
void set_picture_window(const void* window);

// Ends every decoder now (killed, never waited for): pictures decoding are left out; a later
// picture starts new decoders. The program's end does it too, and then starts none.
void end_picture_decoders();
// The program's end: ends every decoder, and none starts again.
void close_picture_decoders();

// Tests: called on the decoding thread with a decoder's process id and the picture's path once
// the decoder has read the picture's header and waits to decode it (it cannot have answered
// yet); null to stop.
void set_picture_decode_started_hook(std::function<void(qint64 pid, const QString& path)> hook);
// Called when a decoder ended by itself abnormally (a signal the program did not send, the
// system-call filter's included, or an exit code other than 0), with its process id and wait
// status; null to stop. Fuzz targets hear a decoder's crash or sanitizer report through it.
void set_picture_decoder_crash_hook(std::function<void(qint64 pid, int wait_status)> hook);
// The process ids of the decoders running now, and the memory their pictures hold now.
std::vector<qint64> picture_decoder_pids();
qint64 picture_decoder_memory_held();

} // namespace kvl

#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>

#include "common/picture_file.h"

namespace kvl {

// The protocol between a program and its decoders, for the decoder program (apps/picture_decoder)
// and the tests' stand-ins. Each message is a 32-bit length (at most kMaxPictureMessageBytes) and
// its bytes; pixels follow a picture's answer raw. Every answer carries the ticket of the request
// it answers. A decoder opens nothing: each request comes with the picture's file, opened by the
// program for reading, as a descriptor right after it. A decoder says why a picture has no pixels
// by a code of a fixed list (PictureFailure); the program makes the words, no text of a decoder's
// is shown.
namespace picture_protocol {
constexpr quint32 kMaxPictureMessageBytes = 64 * 1024;
enum Answer : quint8 { kNeeds = 1, kPicture = 2 };
// What a request asks: the pixels back (32 bits a pixel), or the rows of a Windows bitmap (24 bits
// a pixel, each row padded to 4 bytes, the last row first; the answer's format is
// kBitmapRowsFormat), which the program writes itself.
enum Wanted : quint8 { kPixels = 0, kBitmap = 1 };
constexpr qint32 kBitmapRowsFormat = QImage::Format_BGR888;
// A Windows bitmap's file and info headers.
constexpr int kBitmapHeaderBytes = 54;
// What a decoder says once it has started.
inline const char kReady[] = "ready";
// The name a decoder gives its picture: it knows no path.
inline const char kPictureName[] = "/Bild";
struct Request {
    quint64 ticket = 0;
    PictureRequest picture;
    quint8 wanted = kPixels;
    // Memory granted ahead (bytes): a picture that needs no more is decoded without waiting for
    // the program's answer to its needs.
    qint64 granted = 0;
};
QByteArray request_message(const Request& r);
bool read_request(const QByteArray& m, Request& r);
// The header's needs and its format; where they pass what the request granted ahead, the program
// answers with the bytes granted (0: stop, no answer follows).
QByteArray needs_message(quint64 ticket, QSize own, qint64 need, const QByteArray& format = {});
// The program's answer to a decoder's needs: the bytes granted, 0 to stop.
QByteArray grant_message(qint64 bytes);
bool read_grant(const QByteArray& m, qint64& bytes);
// A picture's answer: its sizes, the code of why it has no pixels (d.failure; one of the list
// where d only has a reason), and the pixels' size, format and row bytes.
QByteArray picture_message(quint64 ticket, const DecodedPicture& d, QSize size, qint32 format, qint64 line_bytes);
// A picture's answer as read (kind and ticket whatever they are); false when the bytes are not
// one, its code not of the list included.
struct PictureAnswer {
    quint8 kind = 0;
    quint64 ticket = 0;
    QSize own;
    QSize covers;
    PictureFailure failure = PictureFailure::None;
    QSize size;
    qint32 format = 0;
    qint64 line_bytes = 0;
};
bool read_picture_answer(const QByteArray& m, PictureAnswer& a);
bool send_all(int fd, const char* data, qint64 n);
// A message, and `after_bytes` bytes that follow it (a picture's pixels).
bool send_message(int fd, const QByteArray& message, const char* after = nullptr, qint64 after_bytes = 0);
// Blocking reads of the decoder's side.
bool read_all(int fd, char* data, qint64 n);
bool read_message(int fd, QByteArray& m);
// A file descriptor over the socket (one byte carries it); the one received, or -1.
bool send_descriptor(int socket, int fd);
int receive_descriptor(int socket);
// A message with a descriptor riding on its first bytes, in one piece: the other end wakes once.
// `fd` is -1 when none came with it (the caller closes one that came with a message it refuses).
bool send_message_with_descriptor(int socket, const QByteArray& message, int fd);
bool read_message_with_descriptor(int socket, QByteArray& m, int& fd);
// The bytes a bitmap row of `width` pixels takes (24 bits a pixel, padded to 4 bytes).
qint64 bitmap_row_bytes(qint64 width);
} // namespace picture_protocol

} // namespace kvl

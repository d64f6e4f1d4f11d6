/*
 * Frames each message on a socket as a 32-bit length in the machine's own byte order and then its
 * body, and builds and reads those bodies with QDataStream. Nothing in a body marks its fields, so
 * a builder and its reader must name the same fields in the same order. Whole transfers go through
 * move_all, while descriptors travel beside ordinary bytes as SCM_RIGHTS control data. Nothing is
 * remembered between calls: keeping the order of messages on a socket is up to the caller.
 */
#include "common/picture_protocol.h"
#include "common/picture_decoders.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

// The messages between a program and its decoders, the same on both sides.
namespace kvl::picture_protocol {

namespace {

// What may follow a message in the same piece.
constexpr qint64 kTogetherBytes = 256 * 1024;

// Sends, reads or writes n bytes through `step`, at most `piece` bytes a call, over interruptions;
// false when it failed or moved nothing (a read at the other end's close).
template <class Byte, class Step>
bool move_all(Byte* data, qint64 n, Step step, qint64 piece = 1 << 20)
{
    // A call may move less than it was asked to, so pointer and rest advance by what really moved:
    // 3 MB in pieces of 1 MB take at least three calls. With n = 0 nothing is called and the
    // result is true.
    while (n > 0) {
        const ssize_t done = step(data, size_t(std::min<qint64>(n, piece)));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        n -= done;
    }
    return true;
}

// One byte with room for one descriptor beside it.
struct DescriptorMessage {
    char byte = 0;
    iovec io{&byte, 1};
    // Aligned as a cmsghdr because the CMSG macros read and write this buffer as one.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    DescriptorMessage()
    {
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
    }
    // msg holds the addresses of this object's own io and control; a copy would still point into
    // the object it was taken from.
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

} // namespace

bool send_descriptor(int socket, int fd)
{
    DescriptorMessage m;
    // A stream socket needs at least one ordinary byte to carry a descriptor. receive_descriptor
    // checks that one byte came, not which.
    m.byte = 'f';
    msghdr& msg = m.msg;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    ssize_t sent;
    // MSG_NOSIGNAL turns a closed other end into an error return; without it SIGPIPE could end the
    // process.
    while ((sent = ::sendmsg(socket, &msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return sent == 1;
}

int receive_descriptor(int socket)
{
    DescriptorMessage m;
    msghdr& msg = m.msg;
    ssize_t got;
    // The descriptor arrives marked close-on-exec, so a program started from this process does not
    // inherit it.
    while ((got = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (got != 1)
        return -1;
    const cmsghdr* c = CMSG_FIRSTHDR(&msg);
    if (!c || c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(sizeof(int)))
        return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
    return fd;
}

bool send_message_with_descriptor(int socket, const QByteArray& message, int fd)
{
    const quint32 n = quint32(message.size());
    QByteArray all;
    all.reserve(qsizetype(sizeof n) + message.size());
    all.append(reinterpret_cast<const char*>(&n), sizeof n);
    all += message;
    DescriptorMessage m;
    // The message takes the place of the single carrier byte; the control buffer set up by the
    // constructor stays in use.
    m.io = {all.data(), size_t(all.size())};
    cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    ssize_t sent;
    while ((sent = ::sendmsg(socket, &m.msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    // The descriptor went with the first byte sent; the rest follows as it may.
    return sent > 0 && send_all(socket, all.constData() + sent, all.size() - sent);
}

bool read_message_with_descriptor(int socket, QByteArray& m, int& fd)
{
    fd = -1;
    quint32 n = 0;
    DescriptorMessage d;
    // Only the length is asked for here, so the body stays in the socket for read_all; the
    // descriptor comes with these first bytes.
    d.io = {&n, sizeof n};
    ssize_t got;
    while ((got = ::recvmsg(socket, &d.msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (got <= 0)
        return false;
    for (const cmsghdr* c = CMSG_FIRSTHDR(&d.msg); c; c = CMSG_NXTHDR(&d.msg, const_cast<cmsghdr*>(c)))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)) && fd < 0)
            std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
    // The first call may bring only part of the length: after 2 of its 4 bytes, read_all fetches
    // the other 2. The limit is checked before m is resized, so a received number cannot ask for a
    // larger buffer.
    if (!read_all(socket, reinterpret_cast<char*>(&n) + got, qint64(sizeof n) - got) || n > kMaxPictureMessageBytes)
        return false;
    m.resize(qsizetype(n));
    return read_all(socket, m.data(), n);
}

qint64 bitmap_row_bytes(qint64 width)
{
    // Rounds up to a multiple of 4: 5 pixels are 15 bytes, (15 + 3) / 4 * 4 = 16; 4 pixels are 12
    // bytes and stay 12.
    return (width * 3 + 3) / 4 * 4;
}

bool send_all(int fd, const char* data, qint64 n)
{
    return move_all(data, n, [fd](const char* at, size_t len) { return ::send(fd, at, len, MSG_NOSIGNAL); });
}

bool send_message(int fd, const QByteArray& message, const char* after, qint64 after_bytes)
{
    // The length, the message and (when small) what follows it in one piece: the other end
    // wakes once.
    const quint32 n = quint32(message.size());
    // Small pixels are copied behind the message, large ones are sent from the caller's buffer
    // without a copy: 80,000 bytes go along, 4,000,000 go in a second send.
    const bool together = after_bytes <= kTogetherBytes;
    QByteArray all;
    all.reserve(qsizetype(sizeof n) + message.size() + (together ? after_bytes : 0));
    all.append(reinterpret_cast<const char*>(&n), sizeof n);
    all += message;
    if (together && after_bytes > 0)
        all.append(after, qsizetype(after_bytes));
    return send_all(fd, all.constData(), all.size()) && (together || send_all(fd, after, after_bytes));
}

bool read_all(int fd, char* data, qint64 n)
{
    return move_all(data, n, [fd](char* at, size_t len) { return ::read(fd, at, len); });
}

bool read_message(int fd, QByteArray& m)
{
    quint32 n = 0;
    // A length of 0 is a valid message: m becomes empty and the result is true.
    if (!read_all(fd, reinterpret_cast<char*>(&n), sizeof n) || n > kMaxPictureMessageBytes)
        return false;
    m.resize(qsizetype(n));
    return read_all(fd, m.data(), n);
}

QByteArray request_message(const Request& r)
{
    QByteArray m;
    QDataStream out(&m, QIODevice::WriteOnly);
    const PictureRequest& p = r.picture;
    // work_limit_ms is not among the fields, so read_request leaves that member of r as it was.
    out << r.ticket << p.shown << p.max_bytes << p.max_pixels << p.clip << quint8(p.links == LinkRule::Refuse)
        << r.wanted << r.granted << quint32(p.backdrop);
    return m;
}

bool read_request(const QByteArray& m, Request& r)
{
    QDataStream in(m);
    quint8 refuse = 0;
    quint32 backdrop = 0;
    PictureRequest& p = r.picture;
    in >> r.ticket >> p.shown >> p.max_bytes >> p.max_pixels >> p.clip >> refuse >> r.wanted >> r.granted >> backdrop;
    p.backdrop = backdrop | 0xFF000000; // opaque: a bitmap holds no transparency
    p.links = refuse ? LinkRule::Refuse : LinkRule::Follow;
    // r has already been filled when these checks run, so its values count only when the result is
    // true.
    return in.status() == QDataStream::Ok && r.wanted <= kBitmap && r.granted >= 0 && r.granted <= kPictureDecoderMemory;
}

QByteArray needs_message(quint64 ticket, QSize own, qint64 need, const QByteArray& format)
{
    QByteArray m;
    // Begins with the kind byte and the ticket, as picture_message does, so the first byte tells
    // the two answers apart.
    QDataStream(&m, QIODevice::WriteOnly) << quint8(kNeeds) << ticket << own << need << format;
    return m;
}

QByteArray grant_message(qint64 bytes)
{
    QByteArray m;
    QDataStream(&m, QIODevice::WriteOnly) << bytes;
    return m;
}

bool read_grant(const QByteArray& m, qint64& bytes)
{
    QDataStream in(m);
    in >> bytes;
    return in.status() == QDataStream::Ok;
}

QByteArray picture_message(quint64 ticket, const DecodedPicture& d, QSize size, qint32 format, qint64 line_bytes)
{
    // A reason the list does not name is a picture that could not be read.
    const PictureFailure failure =
        d.failure == PictureFailure::None && !d.why.isEmpty() ? PictureFailure::Unreadable : d.failure;
    QByteArray m;
    QDataStream(&m, QIODevice::WriteOnly)
        << quint8(kPicture) << ticket << d.own_size << d.covers << quint8(failure) << size << format << line_bytes;
    return m;
}

bool read_picture_answer(const QByteArray& m, PictureAnswer& a)
{
    QDataStream in(m);
    quint8 failure = 0;
    in >> a.kind >> a.ticket >> a.own >> a.covers >> failure >> a.size >> a.format >> a.line_bytes;
    a.failure = PictureFailure(failure);
    // Bytes left over after the last field refuse the answer, as missing ones do. The codes run
    // from 0 to 7, so 8 is refused; a new PictureFailure needs kPictureFailures raised with it.
    return in.status() == QDataStream::Ok && in.atEnd() && failure < kPictureFailures;
}

} // namespace kvl::picture_protocol

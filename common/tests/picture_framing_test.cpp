// The framing of the messages between the program and its decoders, read from a real socket: a
// message up to its bound is taken whole (with the descriptor sent beside it), one byte past the
// bound is refused before its body is taken, and a length or a body the other end cuts short is
// refused.
#include <QByteArray>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/picture_file.h"
#include "common/picture_protocol.h"
#include "testing/hostile_files.h"

using namespace kvl;
using namespace kvl::picture_protocol;

namespace {

QByteArray length_word(quint32 n)
{
    return QByteArray(reinterpret_cast<const char*>(&n), sizeof n);
}

// A socket pair, each end closed at the end.
struct Pair {
    int ends[2] = {-1, -1};
    Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
    ~Pair()
    {
        for (int fd : ends)
            if (fd >= 0)
                ::close(fd);
    }
    void close_sender()
    {
        ::close(ends[0]);
        ends[0] = -1;
    }
};

// Sends `byte` with the descriptor `fd` beside it, as the program sends a message's first byte.
bool send_byte_with(int socket, char byte, int fd)
{
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    return ::sendmsg(socket, &msg, MSG_NOSIGNAL) == 1;
}

} // namespace

TEST(DecoderGuardsFraming, AMessageIsTakenUpToItsBoundAndRefusedPastItOrCutShort)
{
    const QByteArray at_bound(qsizetype(kMaxPictureMessageBytes), 'a');
    const struct {
        const char* name;
        QByteArray sent;   // the length word and what follows it
        bool taken;
        qsizetype size;    // of the message taken
    } rows[] = {
        {"empty", length_word(0), true, 0},
        {"at the bound", length_word(kMaxPictureMessageBytes) + at_bound, true, at_bound.size()},
        {"one past the bound", length_word(kMaxPictureMessageBytes + 1) + at_bound + "b", false, 0},
        {"largest length", length_word(0xFFFFFFFFu) + "cdef", false, 0},
        {"length cut short", length_word(7).left(2), false, 0},
        {"body cut short", length_word(7) + "abc", false, 0},
        {"nothing", QByteArray(), false, 0},
    };
    // The two readers: the plain one and the one a descriptor comes with.
    for (const bool with_descriptor : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (with_descriptor ? ", with a descriptor" : ""));
            Pair pair;
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            if (with_descriptor && !row.sent.isEmpty()) {
                // The descriptor goes with the first byte; the rest follows as written.
                ASSERT_TRUE(send_byte_with(pair.ends[0], row.sent[0], fd));
                ASSERT_TRUE(send_all(pair.ends[0], row.sent.constData() + 1, row.sent.size() - 1));
            } else {
                ASSERT_TRUE(send_all(pair.ends[0], row.sent.constData(), row.sent.size()));
            }
            ::close(fd);
            pair.close_sender(); // a reader waiting for more sees the end
            QByteArray m("old");
            int got_fd = -1;
            const bool taken = with_descriptor ? read_message_with_descriptor(pair.ends[1], m, got_fd)
                                               : read_message(pair.ends[1], m);
            EXPECT_EQ(taken, row.taken);
            if (row.taken) {
                EXPECT_EQ(m.size(), row.size);
                if (row.size > 0) {
                    EXPECT_EQ(m, at_bound);
                }
            }
            if (with_descriptor && !row.sent.isEmpty()) {
                EXPECT_GE(got_fd, 0) << "the descriptor sent beside the message";
                struct stat st {};
                if (got_fd >= 0) {
                    EXPECT_EQ(::fstat(got_fd, &st), 0);
                    EXPECT_TRUE(S_ISCHR(st.st_mode));
                    EXPECT_NE(::fcntl(got_fd, F_GETFD) & FD_CLOEXEC, 0) << "kept from programs the reader starts";
                    ::close(got_fd);
                }
            } else if (with_descriptor) {
                EXPECT_EQ(got_fd, -1);
            }
        }
    }
}

// A descriptor comes alone: a message with two, or with none, gives none.
TEST(DecoderGuardsFraming, ADescriptorIsTakenOnlyAloneBesideItsByte)
{
    for (const int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        Pair pair;
        int fds[2] = {::open("/dev/null", O_RDONLY | O_CLOEXEC), ::open("/dev/zero", O_RDONLY | O_CLOEXEC)};
        ASSERT_GE(fds[0], 0);
        ASSERT_GE(fds[1], 0);
        char byte = 'f';
        iovec io{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        if (count > 0) {
            msg.msg_control = control;
            msg.msg_controllen = CMSG_SPACE(count * sizeof(int));
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(count * sizeof(int));
            std::memcpy(CMSG_DATA(c), fds, count * sizeof(int));
        }
        ASSERT_EQ(::sendmsg(pair.ends[0], &msg, MSG_NOSIGNAL), 1);
        for (int fd : fds)
            ::close(fd);
        const int got = receive_descriptor(pair.ends[1]);
        if (count == 1) {
            EXPECT_GE(got, 0);
        } else {
            EXPECT_EQ(got, -1);
        }
        if (got >= 0)
            ::close(got);
    }
}

// A picture answer names its failure by one of the listed codes; one past the list is no answer.
TEST(DecoderGuardsFraming, AnAnswersFailureIsOneOfTheListedCodes)
{
    for (const int code : {0, kPictureFailures - 1, kPictureFailures, 255}) {
        SCOPED_TRACE(code);
        DecodedPicture d;
        d.failure = PictureFailure(code);
        PictureAnswer a;
        EXPECT_EQ(read_picture_answer(picture_message(7, d, QSize(), 0, 0), a), code < kPictureFailures);
    }
}

// A send or read that succeeds is done, whatever an earlier call left in errno (an interruption
// is retried only where the call itself was interrupted).
TEST(DecoderGuardsFraming, ASuccessIsNotRetriedForAnEarlierInterruption)
{
    test::Watchdog watchdog("framing after an interruption", 30);
    Pair pair;
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    errno = EINTR;
    ASSERT_TRUE(send_descriptor(pair.ends[0], fd));
    errno = EINTR;
    ASSERT_TRUE(send_message_with_descriptor(pair.ends[0], QByteArray("abc"), fd));
    ::close(fd);
    pair.close_sender();
    errno = EINTR;
    const int first = receive_descriptor(pair.ends[1]);
    EXPECT_GE(first, 0);
    QByteArray m;
    int second = -1;
    errno = EINTR;
    EXPECT_TRUE(read_message_with_descriptor(pair.ends[1], m, second));
    EXPECT_EQ(m, QByteArray("abc"));
    EXPECT_GE(second, 0);
    char rest = 0;
    EXPECT_EQ(::read(pair.ends[1], &rest, 1), 0) << "more was sent than asked";
    for (int got : {first, second})
        if (got >= 0)
            ::close(got);
}

// A socket that fails (here: none at all) fails the call at once.
TEST(DecoderGuardsFraming, AFailingSocketFailsAtOnce)
{
    test::Watchdog watchdog("framing on a failing socket", 30);
    QByteArray m;
    int fd = 0;
    EXPECT_FALSE(read_message_with_descriptor(-1, m, fd));
    EXPECT_EQ(fd, -1);
    EXPECT_FALSE(read_message(-1, m));
    EXPECT_EQ(receive_descriptor(-1), -1);
    EXPECT_FALSE(send_descriptor(-1, 0));
    EXPECT_FALSE(send_message_with_descriptor(-1, QByteArray("abc"), 0));
    EXPECT_FALSE(send_message(-1, QByteArray("abc")));
}

/*
 * Checks that FtpReplyAssembler turns a byte stream into whole server replies, wherever the
 * network happens to split it. Bytes go in through feed(), finished replies queue up behind
 * has_reply() and leave through take(), oldest first. Other tests cover malformed lines and the
 * length limit, after which failed() stays set until reset().
 */
#include "transfer/ftp_reply.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

using namespace kvl;

namespace {

struct Taken {
    QList<int> codes;
    QStringList texts;
};

// The cuts are offsets into the whole stream, in rising order. Replies are drained after each
// piece, so a reply is taken while the next may be half received.
Taken feed_in_pieces(const QByteArray& stream, const QList<qsizetype>& cuts)
{
    FtpReplyAssembler a;
    Taken t;
    qsizetype from = 0;
    auto drain = [&] {
        while (a.has_reply()) {
            const FtpReply r = a.take();
            t.codes.append(r.code);
            t.texts.append(r.text);
        }
    };
    for (const qsizetype cut : cuts) {
        a.feed(stream.mid(from, cut - from));
        from = cut;
        drain();
    }
    a.feed(stream.mid(from));
    drain();
    return t;
}

} // namespace

// Coalesced and multi-line replies give the same replies however the stream is cut.
TEST(FtpReply, SameRepliesAtEveryCut)
{
    // The indented " 220 not the end" must not close the welcome, and "230 in" ends in a bare line
    // feed, which must count as a line end too.
    const QByteArray stream = "220-Welcome\r\n220-second line\r\n 220 not the end\r\n220 ready\r\n"
                              "331 password please\r\n230 in\n150 here it comes\r\n226 done\r\n200 Type set\r\n";
    const QList<int> codes{220, 331, 230, 150, 226, 200};
    // Both ends are included, so an empty first or last piece is fed as well.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        const Taken t = feed_in_pieces(stream, {cut});
        ASSERT_EQ(t.codes, codes) << "cut at " << cut;
        EXPECT_EQ(t.texts[0], QStringLiteral("220-Welcome\r\n220-second line\r\n 220 not the end\r\n220 ready"));
        EXPECT_EQ(t.texts[2], QStringLiteral("230 in"));
    }
    QList<qsizetype> every;
    for (qsizetype i = 1; i < stream.size(); ++i) every.append(i);
    EXPECT_EQ(feed_in_pieces(stream, every).codes, codes);
}

TEST(FtpReply, LinesThatAreNoRepliesAndLimits)
{
    FtpReplyAssembler a;
    // A line without a code comes out as a reply with code 0 instead of being dropped; a bare
    // "226" without text is complete.
    a.feed("hello\r\n226\r\n");
    ASSERT_TRUE(a.has_reply());
    EXPECT_EQ(a.take().code, 0);
    const FtpReply r = a.take();
    EXPECT_EQ(r.code, 226);
    EXPECT_TRUE(r.final());
    EXPECT_FALSE(a.has_reply());

    // A multi-line reply closes only on its own code followed by a blank.
    a.feed("211-a\r\n212 b\r\n211-c\r\n211 end\r\n");
    EXPECT_EQ(a.take().text, QStringLiteral("211-a\r\n212 b\r\n211-c\r\n211 end"));

    // No line end ever arrives here: the limit has to act on the unfinished line, or it could grow
    // without bound.
    a.feed(QByteArray(FtpReplyAssembler::kMaxLine + 10, 'x'));
    EXPECT_TRUE(a.failed());
    // Besides the failure, reset() must drop the buffered bytes, or the next reply would be glued
    // to them.
    a.reset();
    EXPECT_FALSE(a.failed());
    a.feed("257 \"/a\" ok\r\n");
    EXPECT_EQ(a.take().first_line(), QStringLiteral("257 \"/a\" ok"));
}

// A line beyond the limit fails whether its line end comes later or in the same piece.
TEST(FtpGuardsReply, OverLongLineFailsAlsoWithItsLineEndInTheSamePiece)
{
    // "220 " adds four characters, so the line is kMaxLine + 10 long. The valid "200 next" behind
    // it must not come out either.
    const QByteArray line = "220 " + QByteArray(FtpReplyAssembler::kMaxLine + 6, 'x');
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n")}) {
        FtpReplyAssembler a;
        a.feed(line + end + "200 next\r\n");
        EXPECT_TRUE(a.failed());
        EXPECT_FALSE(a.has_reply());
    }
    // Exactly at the limit it is still a reply.
    FtpReplyAssembler a;
    // 4 + (kMaxLine - 4) is exactly kMaxLine, so the line end does not count towards the limit.
    a.feed("220 " + QByteArray(FtpReplyAssembler::kMaxLine - 4, 'x') + "\r\n");
    EXPECT_FALSE(a.failed());
    ASSERT_TRUE(a.has_reply());
    EXPECT_EQ(a.take().code, 220);
}

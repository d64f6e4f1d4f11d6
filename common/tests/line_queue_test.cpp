#include "common/line_queue.h"

#include <gtest/gtest.h>

using namespace kvl;

TEST(LineFramer, SplitsOnLineFeedAndTilde)
{
    LineFramer f;
    EXPECT_EQ(f.feed("HELLO\r\nWOR"), QList<QByteArray>({"HELLO"}));
    EXPECT_EQ(f.rest(), "WOR");
    EXPECT_EQ(f.feed("LD\nA~B~\r\n\n"), QList<QByteArray>({"WORLD", "A~", "B~"}));
    EXPECT_TRUE(f.rest().isEmpty());
    // A CR alone is no line end; a CR split from its LF is dropped with it.
    EXPECT_TRUE(f.feed("X\rY\r").isEmpty());
    EXPECT_EQ(f.feed("\n"), QList<QByteArray>({"X\rY"}));
}

TEST(LineFramer, CapsTheUnfinishedRest)
{
    LineFramer f(8);
    EXPECT_TRUE(f.feed("12345678").isEmpty());
    EXPECT_EQ(f.take_overflows(), 0);
    EXPECT_TRUE(f.feed("9").isEmpty()); // 9 bytes without end: dropped whole
    EXPECT_TRUE(f.rest().isEmpty());
    EXPECT_EQ(f.feed("ab\n"), QList<QByteArray>({"ab"}));
    EXPECT_TRUE(f.feed("0123456789").isEmpty());
    EXPECT_EQ(f.take_overflows(), 2);
    EXPECT_EQ(f.take_overflows(), 0);
    // A long line that ends within one feed is still whole.
    EXPECT_EQ(f.feed("0123456789abc\n"), QList<QByteArray>({"0123456789abc"}));
}

TEST(LineQueue, NeverOverwritesUnreadText)
{
    LineQueue q(10);
    EXPECT_TRUE(q.push("abcd"));
    EXPECT_TRUE(q.push("efgh"));
    EXPECT_FALSE(q.push("ijk")); // 11 > 10: refused whole
    EXPECT_TRUE(q.push("ij"));
    EXPECT_EQ(q.size_bytes(), 10);
    EXPECT_EQ(q.count(), 3);
    EXPECT_FALSE(q.push("x"));
    EXPECT_EQ(q.pop(), QByteArray("abcd"));
    EXPECT_TRUE(q.push("wxyz"));
    EXPECT_EQ(q.pop(), QByteArray("efgh"));
    EXPECT_EQ(q.pop(), QByteArray("ij"));
    EXPECT_EQ(q.pop(), QByteArray("wxyz"));
    EXPECT_FALSE(q.pop());
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.size_bytes(), 0);
    EXPECT_FALSE(q.push(QByteArray(11, 'x')));
    EXPECT_TRUE(q.push(QByteArray(10, 'x')));
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.size_bytes(), 0);
}

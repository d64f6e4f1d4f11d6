/*
 * Tests the IF command, whose tests in front of "!" decide whether the command behind it is run.
 * The fixture loads the default project before each test, and each test gets a fresh fixture, so
 * no state passes from one to the next. Several tests use a command that writes 1 to variable 99,
 * which then shows whether it ran. Three results are told apart: the inner command's own reply
 * when the IF is true, "O" when it is false, and "E" when it cannot be evaluated.
 */
#include "server_harness.h"

using namespace kvl;
using namespace kvl::test;

namespace {

// For rows that run, the reply field is not looked at and stays empty in the tables.
struct IfCase {
    const char* line;
    bool runs;         // the command part (SETVAR [12] VAR=99 VAL=1) ran
    const char* reply; // reply of the IF line itself when it does not run
};

class Conditions : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running on a server without a project.
    void SetUp() override { ASSERT_TRUE(h.load_default()); }
    // Runs each case on fresh variable 99 and checks the result.
    void run(const QList<IfCase>& cases)
    {
        for (const IfCase& c : cases) {
            SCOPED_TRACE(c.line);
            // Without this reset, a 1 left by an earlier true row would make a later false row
            // look as if it had run.
            h.set_var(12, 99, 0);
            const QList<QByteArray> replies = h.send(c.line);
            // SETVAR also answers "O", the same as a false IF, so the reply alone proves nothing;
            // the variable and the protocol decide.
            if (c.runs) {
                EXPECT_EQ(replies, QList<QByteArray>{"O\r\n"});
                EXPECT_EQ(h.var(12, 99), 1);
                // ASSERT, because the next two lines index into the list.
                ASSERT_EQ(h.protocol.size(), 2);
                EXPECT_EQ(h.protocol[0].first, ">>> " + ServerHarness::framed(c.line));
                // The command part is logged without its blanks and without the closing dot, while
                // the IF line above keeps its blanks.
                EXPECT_EQ(h.protocol[1].first, ">>> SETVAR[12]VAR=99VAL=1\r\n");
            } else {
                EXPECT_EQ(replies, QList<QByteArray>{c.reply});
                EXPECT_EQ(h.var(12, 99), 0);
            }
        }
    }
    ServerHarness h;
};

} // namespace

TEST_F(Conditions, VariableComparisons)
{
    // Variables 4 and 7 are equal and 8 is negative, so equality and sign are both covered. VAL
    // compares with the number itself, VAL_VV with the variable of that number: VAR=4 VAL_VV=7
    // compares 10 with 10, not with 7.
    h.set_var(12, 4, 10);
    h.set_var(12, 7, 10);
    h.set_var(12, 8, -3);
    run({
        {"IF [12] VAR=4 VAL>=10 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] VAR=4 VAL>=11 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] VAR=4 VAL<=10 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] VAR=8 VAL<=10 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] VAR=4 VAL<=9 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] VAR=4 VAL>9 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] VAR=4 VAL>10 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] VAR=4 VAL<11 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] VAR=4 VAL=10 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] VAR=4 VAL<>10 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] VAR=8 VAL<>-3 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] VAR=8 VAL<>3 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] VAR=4 VAL_VV=7 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] VAR=4 VAL_VV<>7 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] VAR=4 VAL_VV>8 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
    });
}

TEST_F(Conditions, VariableAgainstTimerAndClock)
{
    // 1000 lies above the loaded clock value 905 and above the timer's 0 hours.
    h.set_var(12, 2, 1000);
    run({
        {"IF [12] VAR=2 VV>CLOCK !SETVAR [12] VAR=99 VAL=1.~", true, ""}, // 1000 > 905
        {"IF [12] VAR=2 VV<CLOCK !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] VAR=2 VV>=TIMER !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] VAR=2 VV=TIMER !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
    });
}

TEST_F(Conditions, ClockDateWeekdayTimer)
{
    h.uhr(12).Uhrzeit = 1200;
    h.uhr(12).Datum = QStringLiteral("24.12.2023");
    h.uhr(12).Wochentag = 1;
    // The extra tenth shows that only whole hours are compared: VAL>2 stays false at 72001 tenths.
    h.timer(12).Zehntel = 2 * 36000 + 1; // 2 whole hours
    // In a DATE test Y=0 fits any year, and parts left out are not checked. A weekday of 8 is
    // refused here, although SETDAYOFWEEK accepts it. In the last row CLOCK=1 is false, but
    // CLOCK>=1100 alone is enough.
    run({
        {"IF [12] CLOCK>=1200 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] CLOCK>1200 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] CLOCK<1201 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] CLOCK<>1200 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] CLOCK=1200 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] CLOCK=1201 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] DATE Y=0 M=12 D=24 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] DATE Y=2024 M=12 D=24 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] DATE Y=2023 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] DAYOFWEEK=1 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] DAYOFWEEK=2 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] DAYOFWEEK=8 !SETVAR [12] VAR=99 VAL=1.~", false, "E\r\n"},
        {"IF [12] TIMER VAL>2 !SETVAR [12] VAR=99 VAL=1.~", false, "O\r\n"},
        {"IF [12] TIMER VAL>=2 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] TIMER VAL>1 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
        {"IF [12] HOURMETER=1 VAL<5 !SETVAR [12] VAR=99 VAL=1.~", false, "E\r\n"},
        // several tests are joined by OR
        {"IF [12] CLOCK=1 CLOCK>=1100 !SETVAR [12] VAR=99 VAL=1.~", true, ""},
    });
}

// The last dot has to be the end mark: cutting at the first one would reduce SET DATE=1.1.2005 to
// SET DATE=1.
TEST_F(Conditions, CommandPartRunsFromFirstBangToLastDot)
{
    h.uhr(12).Uhrzeit = 1200;
    // the command part's own dots stay in it
    EXPECT_EQ(h.send1("IF [12] CLOCK=1200 !SET DATE=1.1.2005 [12].~"), "[12] DATE=1.1.2005\r\n");
    EXPECT_EQ(h.uhr(12).Datum, QStringLiteral("1.1.2005"));
    // the VAR=/VAL= of the command part are no tests
    EXPECT_EQ(h.send1("IF [12] CLOCK=1200 !SETVAR [12] VAR=1 VAL=5.~"), "O\r\n");
    EXPECT_EQ(h.var(12, 1), 5);
    EXPECT_EQ(h.send1("IF [12] CLOCK=1300 !SETVAR [12] VAR=1 VAL=6.~"), "O\r\n");
    // The false IF also answered "O"; the unchanged 5 shows that VAL=6 was not stored.
    EXPECT_EQ(h.var(12, 1), 5);
    // a command part addressed to another system runs there
    EXPECT_EQ(h.send1("IF [12] CLOCK=1200 !GETVAR [20] VAR=1.~"), "[20] VAR=1 VALUE=0\r\n");
    // true without "!" or without a "." behind it: "O", nothing runs
    EXPECT_EQ(h.send1("IF [12] CLOCK=1200 SETVAR [12] VAR=1 VAL=7~"), "O\r\n");
    EXPECT_EQ(h.send1("IF [12] CLOCK=1200 !SETVAR [12] VAR=1 VAL=7~"), "O\r\n");
    EXPECT_EQ(h.send1("IF [12] CLOCK=1200 !.~"), "O\r\n");
    EXPECT_EQ(h.var(12, 1), 5);
    // a true IF whose command is a panel command is echoed compact
    EXPECT_EQ(h.send1("IF [12] CLOCK=1200 !SEND_COMMAND [128] PAGE=3.~"), "SEND_COMMAND[128]PAGE=3\r\n");
    // the IF is logged before the command part
    h.send("IF [12] CLOCK>=1200 !MACRO [12] 3.~");
    EXPECT_EQ(h.protocol_texts(), (QList<QByteArray>{">>> IF [12] CLOCK>=1200 !MACRO [12] 3.\r\n", ">>> MACRO[12]3\r\n",
                                                     "          (no macro)"}));
}

TEST_F(Conditions, NestedConditionsRunWithoutRecursionLimits)
{
    // Makes the test true on each of the 1000 levels, so that the innermost SETVAR is reached.
    h.set_var(12, 1, 1);
    QByteArray line;
    for (int i = 0; i < 1000; ++i)
        line += "IF[12]VAR=1VAL=1!";
    line += "SETVAR[12]VAR=2VAL=3";
    // Each level takes the last dot as its own end, so there must be one dot for each "!".
    for (int i = 0; i < 1000; ++i)
        line += ".";
    line += "\r\n";
    EXPECT_EQ(h.send1(line), "O\r\n");
    EXPECT_EQ(h.var(12, 2), 3);
}

// Variables end at 512, so 600 and 513 are refused, as are comparison numbers too large for their
// field. The very long ones must give "E" as well, not wrap round to some valid number.
TEST_F(Conditions, OutOfRangeOperandsAreRefused)
{
    for (const char* line : {"IF [12] VAR=600 VAL=1 !SETVAR [12] VAR=99 VAL=1.~",
                             "IF [12] VAR=1 VAL=99999999999 !SETVAR [12] VAR=99 VAL=1.~",
                             "IF [12] VAR=1 VAL_VV=513 !SETVAR [12] VAR=99 VAL=1.~",
                             "IF [12] CLOCK>40000 !SETVAR [12] VAR=99 VAL=1.~",
                             // numbers past 64 bits (found by fuzzing)
                             "IF [12] VAR=1 VAL=99999999999999999999 !SETVAR [12] VAR=99 VAL=1.~",
                             "IF [12] CLOCK>99999999999999999999 !SETVAR [12] VAR=99 VAL=1.~",
                             "IF [12] DAYOFWEEK WEEK=-99999999999999999999 !SETVAR [12] VAR=99 VAL=1.~"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(h.send(line), QList<QByteArray>{"E\r\n"});
        // These lines are refused before anything is logged, unlike the HOURMETER line in the next
        // test, which also gets "E" but does appear in the protocol.
        EXPECT_TRUE(h.protocol.isEmpty());
        EXPECT_EQ(h.var(12, 99), 0);
    }
}

TEST_F(Conditions, TheIfLineIsLoggedFirstAlsoWhenFalseOrWithoutTest)
{
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {{"IF [12] HOURMETER=1 VAL<5 !SETVAR [12] VAR=99 VAL=1.~", "E\r\n"},
                 {"IF [12] CLOCK=1 !SETVAR [12] VAR=99 VAL=1.~", "O\r\n"},
                 {"if [12] dayofweek=3 !setvar [12] var=99 val=1.~", "O\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(h.send1(c.line), c.reply);
        // The list must hold exactly one entry, so a command part that was logged would show up
        // here. The expected text is put in upper case because the third row is sent in lower
        // case.
        EXPECT_EQ(h.protocol, (QList<QPair<QByteArray, int>>{{">>> " + server_upper(ServerHarness::framed(c.line)), -1}}));
        EXPECT_EQ(h.var(12, 99), 0);
    }
}

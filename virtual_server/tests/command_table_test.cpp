/*
 * Sends command lines to a server built by ServerHarness and compares the exact reply bytes, the
 * protocol texts and the state left behind. Each harness test builds its own server and loads a
 * project first, except the one that checks the server with none. Within a test the lines share
 * that server, so variables, timer, clock and date set by one line are still there for the next
 * and the order of rows matters. The expected protocol lists hold only what the latest send
 * logged, not a history of the test. The last test needs no harness and checks the system locale
 * and clock sources.
 */
#include "server_harness.h"
#include <QLocale>

using namespace kvl;
using namespace kvl::test;

namespace {

// One row of the big table. An empty protocol list is a demand too: nothing may be logged, as for
// SHOWSYSTEM or an unknown word.
struct Case {
    const char* line;           // as received (line end included)
    QList<QByteArray> replies;  // exact reply texts
    QList<QByteArray> protocol; // exact protocol texts
};

[[maybe_unused]] void run_table(ServerHarness& h, const QList<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(h.send(c.line), c.replies);
        EXPECT_EQ(h.protocol_texts(), c.protocol);
    }
}

// Builds the protocol entry expected for an accepted line: the mark, then the line with its line
// end. The text is not converted to upper case here, so callers pass it the way the server logs
// it. Entries of SEND_COMMAND and S_C carry the other mark, "<---| ", and are written out in the
// table.
QByteArray logged(const char* full)
{
    return QByteArray(">>> ") + full;
}

} // namespace

// Rows depend on the ones above them. Variable 5 is set to -7, goes to -6 with SETVAL++, back to
// -7 with SETVAL--, to 93 with + 100 and to 90 with - 3, and the GETVAR rows between check it. The
// timer rows work the same way: HOUR=5 is set while the timer runs, so the next GETTIMER shows
// START, and STOP once it is stopped. A row put in between or moved can break those below it.
TEST(CommandTable, EveryCommandWithReplyAndProtocolEntry)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    // Some rows pin number rules. HOUR=1234567 is answered with 12345 because the field takes five
    // characters. A clock value is hours times 100 plus minutes, so 930 is 09.30 and 5 is 00.05.
    // Weekdays count from 1 for Sunday and wrap by sevens: 0 is Saturday, 8 is Sunday again and 9
    // is Monday. VARDIVI of 7 by 2 gives 4, since 3.5 goes to the even neighbour.
    const QList<Case> cases = {
        {"SHOWSYSTEM [12]\r\n",
         {"  \r\n", "VIRTUAL-SERVER CONFIGURATION: (Windows)\r\n", "------------------------------\r\n",
          "DEVICE-NR=0\r\n", "DEVICE-ID=virtual KAVELO Device\r\n", "IP=192.168.1.5:8010\r\n", "VERSION=1.2.3\r\n"},
         {}},
        {"SHOWIPCONNECT\r\n",
         {"  \r\n", "IP-CONNECTION: \r\n", "--- CLIENT -------------------\r\n", "IP-CLIENT =192.168.1.9:50123\r\n"},
         {}},
        {"hallo\r\n", {"[0].HALLO.BACK.from.virtual KVLServer\r\n"}, {}},
        {"HALLO [20]\r\n", {"[0].HALLO.BACK.from.virtual KVLServer\r\n"}, {}},
        {"send_command [128] page=3\r\n", {"SEND_COMMAND [128] PAGE=3\r\n"}, {"<---| SEND_COMMAND [128] PAGE=3\r\n"}},
        {"S_C [12] POPUP=1\r\n", {"S_C [12] POPUP=1\r\n"}, {"<---| S_C [12] POPUP=1\r\n"}},
        {"MACRO [12] 9\r\n", {"O\r\n"}, {logged("MACRO [12] 9\r\n"), "          (no macro)"}},
        {"MACRO_VV [12] 1\r\n", {"O\r\n"}, {logged("MACRO_VV [12] 1\r\n"), "          (no macro)"}},
        {"SENDEMAIL [12] 2\r\n", {"O\r\n"}, {logged("SENDEMAIL [12] 2\r\n"), "          (no email)"}},
        {"SENDEMAIL_VV [12] 1\r\n", {"O\r\n"}, {logged("SENDEMAIL_VV [12] 1\r\n"), "          (no email)"}},
        {"WAIT 50 [12] {SETVAR [12] VAR=1 VAL=9}\r\n", {"O\r\n"}, {logged("WAIT 50 [12] {SETVAR [12] VAR=1 VAL=9}\r\n")}},
        {"ON [12:1] 4\r\n", {"O\r\n"}, {logged("ON [12:1] 4\r\n")}},
        {"OFF [12:1] 4\r\n", {"O\r\n"}, {logged("OFF [12:1] 4\r\n")}},
        {"TO [12:2] 5\r\n", {"O\r\n"}, {logged("TO [12:2] 5\r\n")}},
        {"TOTALOFF [12]\r\n", {"O\r\n"}, {logged("TOTALOFF [12]\r\n")}},
        {"TO_VV [12:2] 5\r\n", {"O\r\n"}, {logged("TO_VV [12:2] 5\r\n")}},
        {"ADD_STRING_ADD [12] 4142\r\n", {"O\r\n"}, {logged("ADD_STRING_ADD [12] 4142\r\n")}},
        {"GETHOURMETER [12:3]\r\n", {"[12:3] PORTTIMER HOUR=0 STATE=STOP\r\n"}, {logged("GETHOURMETER [12:3]\r\n")}},
        {"RESET HOURMETER [12:3]\r\n", {"[12:3] PORTTIMER HOUR=0\r\n"}, {logged("RESET HOURMETER [12:3]\r\n")}},
        {"SETHOURMETER [12:3] HOUR=1234567\r\n", {"[12:3] PORTTIMER HOUR=12345\r\n"}, {logged("SETHOURMETER [12:3] HOUR=1234567\r\n")}},
        {"STARTHOURMETER [12:4]\r\n", {"[12:4] PORTTIMER START\r\n"}, {logged("STARTHOURMETER [12:4]\r\n")}},
        {"STOPHOURMETER [12:4]\r\n", {"[12:4] PORTTIMER STOP\r\n"}, {logged("STOPHOURMETER [12:4]\r\n")}},
        {"SETVAR [12] VAR=5 VAL=-7\r\n", {"O\r\n"}, {logged("SETVAR [12] VAR=5 VAL=-7\r\n")}},
        {"GETVAR[12]VAR=5\r\n", {"[12] VAR=5 VALUE=-7\r\n"}, {logged("GETVAR[12]VAR=5\r\n")}},
        {"SETVAL++ [12] VAR=5\r\n", {"O\r\n"}, {logged("SETVAL++ [12] VAR=5\r\n")}},
        {"GETVAR[12]VAR=5\r\n", {"[12] VAR=5 VALUE=-6\r\n"}, {logged("GETVAR[12]VAR=5\r\n")}},
        {"SETVAL-- [12] VAR=5\r\n", {"O\r\n"}, {logged("SETVAL-- [12] VAR=5\r\n")}},
        {"SETVAL=+ 100 [12] VAR=5\r\n", {"O\r\n"}, {logged("SETVAL=+ 100 [12] VAR=5\r\n")}},
        {"GETVAR[12]VAR=5\r\n", {"[12] VAR=5 VALUE=93\r\n"}, {logged("GETVAR[12]VAR=5\r\n")}},
        {"SETVAL=- 3 [12] VAR=5\r\n", {"O\r\n"}, {logged("SETVAL=- 3 [12] VAR=5\r\n")}},
        {"GETVAR[12]VAR=5\r\n", {"[12] VAR=5 VALUE=90\r\n"}, {logged("GETVAR[12]VAR=5\r\n")}},
        {"SETVAR [12] VAR=1 VAL=7\r\n", {"O\r\n"}, {logged("SETVAR [12] VAR=1 VAL=7\r\n")}},
        {"SETVAR [12] VAR=2 VAL=2\r\n", {"O\r\n"}, {logged("SETVAR [12] VAR=2 VAL=2\r\n")}},
        {"VARADD=3 [12] VAR1=1 VAR2=2\r\n", {"O\r\n"}, {logged("VARADD=3 [12] VAR1=1 VAR2=2\r\n")}},
        {"GETVAR[12]VAR=3\r\n", {"[12] VAR=3 VALUE=9\r\n"}, {logged("GETVAR[12]VAR=3\r\n")}},
        {"VARSUB=3 [12] VAR1=1 VAR2=2\r\n", {"O\r\n"}, {logged("VARSUB=3 [12] VAR1=1 VAR2=2\r\n")}},
        {"GETVAR[12]VAR=3\r\n", {"[12] VAR=3 VALUE=5\r\n"}, {logged("GETVAR[12]VAR=3\r\n")}},
        {"VARMULTI=3 [12] VAR1=1 VAR2=2\r\n", {"O\r\n"}, {logged("VARMULTI=3 [12] VAR1=1 VAR2=2\r\n")}},
        {"GETVAR[12]VAR=3\r\n", {"[12] VAR=3 VALUE=14\r\n"}, {logged("GETVAR[12]VAR=3\r\n")}},
        {"VARDIVI=3 [12] VAR1=1 VAR2=2\r\n", {"O\r\n"}, {logged("VARDIVI=3 [12] VAR1=1 VAR2=2\r\n")}},
        {"GETVAR[12]VAR=3\r\n", {"[12] VAR=3 VALUE=4\r\n"}, {logged("GETVAR[12]VAR=3\r\n")}},
        {"GETTIMER [12]\r\n", {"[12] TIMER HOUR=0 STATE=STOP\r\n"}, {logged("GETTIMER [12]\r\n")}},
        {"START TIMER [12] \r\n", {"[12] TIMER START\r\n"}, {logged("START TIMER [12] \r\n")}},
        {"SET TIMER [12] HOUR=5\r\n", {"[12] TIMER HOUR=5\r\n"}, {logged("SET TIMER [12] HOUR=5\r\n")}},
        {"GETTIMER[12]\r\n", {"[12] TIMER HOUR=5 STATE=START\r\n"}, {logged("GETTIMER[12]\r\n")}},
        {"STOP TIMER [12] \r\n", {"[12] TIMER STOP\r\n"}, {logged("STOP TIMER [12] \r\n")}},
        {"GETTIMER[12]\r\n", {"[12] TIMER HOUR=5 STATE=STOP\r\n"}, {logged("GETTIMER[12]\r\n")}},
        {"RESETTIMER [12]\r\n", {"[12] TIMER RESET\r\n"}, {logged("RESETTIMER [12]\r\n")}},
        {"GETTIMER[12]\r\n", {"[12] TIMER HOUR=0 STATE=STOP\r\n"}, {logged("GETTIMER[12]\r\n")}},
        {"GETCLOCK [12]\r\n", {"[12] CLOCK=09.05,00\r\n"}, {logged("GETCLOCK [12]\r\n")}},
        {"SET CLOCK=930 [12]\r\n", {"[12] CLOCK=09.30,00\r\n"}, {logged("SET CLOCK=930 [12]\r\n")}},
        {"SETCLOCK=5 [12]\r\n", {"[12] CLOCK=00.05,00\r\n"}, {logged("SETCLOCK=5 [12]\r\n")}},
        {"SETCLOCK=0 [12]\r\n", {"[12] CLOCK=00.00,00\r\n"}, {logged("SETCLOCK=0 [12]\r\n")}},
        {"GETDATE [12]\r\n", {"[12] DATE=10.3.2024\r\n"}, {logged("GETDATE [12]\r\n")}},
        {"SET DATE=1.1.2020 [12]\r\n", {"[12] DATE=1.1.2020\r\n"}, {logged("SET DATE=1.1.2020 [12]\r\n")}},
        {"SETDATE=01.02.2021[12]\r\n", {"[12] DATE=1.2.2021\r\n"}, {logged("SETDATE=01.02.2021[12]\r\n")}},
        {"SETDATE=HOLIDAY [12]\r\n", {"[12] DATE=HOLIDAY\r\n"}, {logged("SETDATE=HOLIDAY [12]\r\n")}},
        {"GETDAYOFWEEK [12]\r\n", {"[12] DAY OF WEEK=Sunday\r\n"}, {logged("GETDAYOFWEEK [12]\r\n")}},
        {"SETDAYOFWEEK [12] DAYOFWEEK=2\r\n", {"[12] DAY OF WEEK=Monday\r\n"}, {logged("SETDAYOFWEEK [12] DAYOFWEEK=2\r\n")}},
        {"SETDAYOFWEEK [12] DAYOFWEEK=0\r\n", {"[12] DAY OF WEEK=Saturday\r\n"}, {logged("SETDAYOFWEEK [12] DAYOFWEEK=0\r\n")}},
        {"SETDAYOFWEEK [12] DAYOFWEEK=8\r\n", {"[12] DAY OF WEEK=Sunday\r\n"}, {logged("SETDAYOFWEEK [12] DAYOFWEEK=8\r\n")}},
        {"SETDAYOFWEEK [12] DAYOFWEEK=9\r\n", {"[12] DAY OF WEEK=Monday\r\n"}, {logged("SETDAYOFWEEK [12] DAYOFWEEK=9\r\n")}},
        {"XYZ [12]\r\n", {"E\r\n"}, {}},
        {"\r\n", {"E\r\n"}, {}},
    };
    // EXPECT is used in the loop, not ASSERT, so one wrong row does not hide the results of the
    // rest; the trace names the row that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // All reply lines come back as one list, so the seven lines of SHOWSYSTEM are compared in
        // number and order as well as in text.
        const QList<QByteArray> replies = h.send(c.line);
        EXPECT_EQ(replies, c.replies);
        EXPECT_EQ(h.protocol_texts(), c.protocol);
        // A line refused with "E" must leave no trace in the protocol, whatever the row itself
        // lists.
        if (c.replies == QList<QByteArray>{"E\r\n"}) {
            EXPECT_TRUE(h.protocol.isEmpty());
        }
        // Entries that repeat a command line carry -1 as their second member. Follow-up entries
        // such as "(no macro)" have neither mark and are not held to that number.
        for (const auto& p : h.protocol) {
            if (p.first.startsWith(">>> ") || p.first.startsWith("<---| ")) {
                EXPECT_EQ(p.second, -1);
            }
        }
    }
}

// Reads the server's state directly, because a reply of "O" does not show what was stored or for
// which system.
TEST(CommandTable, StateChangesBehindTheReplies)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    h.send("SETVAR [12] VAR=5 VAL=-7~");
    EXPECT_EQ(h.var(12, 5), -7);
    EXPECT_EQ(h.var(20, 5), 0); // each system has its own variables
    h.send("SET DATE=1.1.2020 [12]\r\n");
    // The date is kept as text in the form it was given, which fits SETDATE=HOLIDAY being accepted
    // in the table above.
    EXPECT_EQ(h.uhr(12).Datum, QStringLiteral("1.1.2020"));
    h.send("SETDAYOFWEEK [12] DAYOFWEEK=1\r\n");
    EXPECT_EQ(h.uhr(12).Wochentag, 1);
    h.send("SET TIMER [20] HOUR=5\r\n");
    // The timer counts tenths of a second: one hour is 36000 of them, so 5 hours are 180000.
    EXPECT_EQ(h.timer(20).Zehntel, 5 * 36000);
    h.send("RESET HOURMETER [12:3]~");
    EXPECT_EQ(h.timer(12).Zehntel, 0);
}

// VAL= is read from five characters and a minus sign uses up one of them: 123456 becomes 12345,
// but -12345 becomes -1234. Text without a number counts as 0. The fraction is rounded after the
// cut, with exact halves going to the even neighbour.
TEST(CommandTable, FieldWidthsAndRounding)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    const struct {
        const char* line;
        int var;
        qint32 expect;
    } cases[] = {
        {"SETVAR [12] VAR=1 VAL=123456\r\n", 1, 12345},
        {"SETVAR [12] VAR=1 VAL=-12345\r\n", 1, -1234},
        {"SETVAR [12] VAR=1 VAL=2.5\r\n", 1, 2}, // halves to even
        {"SETVAR [12] VAR=1 VAL=3.5\r\n", 1, 4},
        {"SETVAR [12] VAR=1 VAL=-2.5\r\n", 1, -2},
        {"SETVAR [12] VAR=1 VAL=2.51\r\n", 1, 3},
        {"SETVAR [12] VAR=1 VAL= 1 2\r\n", 1, 12}, // blanks inside a number are skipped
        {"SETVAR [12] VAR=1 VAL=ABC\r\n", 1, 0},
        {"SETVAR [12] VAR=0001234 VAL=8\r\n", 1, 0}, // VAR= read from 5 characters: 00012
        {"SETVAL=+ 123456 [12] VAR=2\r\n", 2, 12345},
    };
    // A number that is too wide is cut, not refused, so the reply is "O" in each row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(h.send1(c.line), "O\r\n");
        EXPECT_EQ(h.var(12, c.var), c.expect);
    }
    // The row with VAR=0001234 expects variable 1 to stay 0; its value 8 landed here, in variable
    // 12, because only 00012 was read.
    EXPECT_EQ(h.var(12, 12), 8);
}

TEST(CommandTable, VardiviRoundsHalvesToEven)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    const struct {
        qint32 a, b, q;
    } cases[] = {{7, 2, 4}, {5, 2, 2}, {9, 2, 4}, {11, 2, 6}, {-7, 2, -4}, {-5, 2, -2}, {7, -2, -4}, {10, 3, 3}, {11, 3, 4}, {-11, 3, -4}, {2147483647, 2, 1073741824}, {1, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.a).arg(c.b).toStdString());
        // The operands are written straight into the state, since SETVAR reads five characters and
        // could not deliver 2147483647.
        h.set_var(12, 1, c.a);
        h.set_var(12, 2, c.b);
        EXPECT_EQ(h.send1("VARDIVI=3 [12] VAR1=1 VAR2=2\r\n"), "O\r\n");
        EXPECT_EQ(h.var(12, 3), c.q);
    }
}

// The four variables are chosen to provoke refusals: 1 holds the 32-bit maximum, so adding to it
// overflows; 2 is the zero divisor; 3 is the target of the calculations and must keep its 55; 4 is
// too large for a macro number.
TEST(CommandTable, OutOfRangeInputIsRefusedAndChangesNothing)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    h.set_var(12, 1, 2147483647);
    h.set_var(12, 2, 0);
    h.set_var(12, 3, 55);
    h.set_var(12, 4, 70000);
    // The hour limit follows from the tenths: 59653 * 36000 = 2147508000 is above 2147483647,
    // while 59652 still fits. The macro and wait numbers of 40000 are above 32767, the signed
    // 16-bit maximum.
    const char* lines[] = {
        "GETVAR [99999] VAR=1\r\n",      // device beyond 16 bits
        "SETVAR [12] VAR=513 VAL=1\r\n", // variable beyond 512
        "SETVAR [12] VAR=-1 VAL=1\r\n",
        "GETVAR [12] VAR=600\r\n",
        "VARDIVI=3 [12] VAR1=1 VAR2=2\r\n", // divisor 0
        "VARADD=3 [12] VAR1=1 VAR2=1\r\n",  // beyond 32 bits
        "VARMULTI=3 [12] VAR1=1 VAR2=1\r\n",
        "VARADD=999 [12] VAR1=1 VAR2=1\r\n",
        "SETVAL++ [12] VAR=1\r\n",
        "SETVAL=+ 1 [12] VAR=1\r\n",
        "SETTIMER [12] HOUR=59653\r\n", // * 36000 beyond 32 bits
        "SETTIMER [12] HOUR=-59653\r\n",
        "SETCLOCK=2400 [12]\r\n", // no time of day
        "SETCLOCK=1260 [12]\r\n",
        "SETCLOCK=-5 [12]\r\n",
        "MACRO [12] 40000\r\n",
        "MACRO_VV [12] 4\r\n", // variable 4 holds 70000
        "MACRO_VV [12] 700\r\n",
        "SENDEMAIL [12] 99999\r\n",
        "WAIT 40000 [12] {HALLO}\r\n",
        "GETHOURMETER [12:99999]\r\n",
    };
    // The copy has to be taken after the variables are set up and before the first line is sent,
    // or the comparison at the end would miss a change.
    const VServerState before = h.state;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(h.send(line), QList<QByteArray>{"E\r\n"});
        EXPECT_TRUE(h.protocol.isEmpty());
    }
    EXPECT_EQ(h.state.Server_Variablen, before.Server_Variablen);
    // 905 and 0 are the clock and timer values a freshly loaded server has here, so the refused
    // SETCLOCK and SETTIMER lines changed nothing.
    EXPECT_EQ(h.uhr(12).Uhrzeit, 905);
    EXPECT_EQ(h.timer(12).Zehntel, 0);
    // The refused WAIT line must not have left an active entry in the waiting queue.
    EXPECT_EQ(h.state.Server_Warteschlange[1][1].Aktiv, 0);
}

// Covers both ends of the accepted range, 59652 and -59652 hours. A fraction is rounded before the
// conversion to tenths: 1.5 becomes 2 hours, which is 72000 and not 54000.
TEST(CommandTable, SetTimerTakesEveryHourCountWhoseTenthsFit32Bits)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    const struct {
        const char* line;
        const char* reply;
        qint32 tenths;
    } cases[] = {{"SETTIMER [12] HOUR=-1~", "[12] TIMER HOUR=-1\r\n", -36000},
                 {"SETTIMER [12] HOUR=59652~", "[12] TIMER HOUR=59652\r\n", 59652 * 36000},
                 {"SETTIMER [12] HOUR=-59652~", "[12] TIMER HOUR=-59652\r\n", -59652 * 36000},
                 {"SETTIMER [12] HOUR=1.5~", "[12] TIMER HOUR=2\r\n", 2 * 36000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(h.send1(c.line), c.reply);
        EXPECT_EQ(h.timer(12).Zehntel, c.tenths);
    }
    // a negative count runs up towards 0; whole hours drop their fraction
    h.send("SETTIMER [12] HOUR=-1~");
    EXPECT_EQ(h.send1("GETTIMER [12]~"), "[12] TIMER HOUR=-1 STATE=STOP\r\n");
    h.send("STARTTIMER [12]~");
    h.ticks(1);
    // One tick adds one tenth of a second. At -35999 the count is just short of a full hour, and
    // cutting towards zero makes the next reply HOUR=0, where rounding down would still show -1.
    EXPECT_EQ(h.timer(12).Zehntel, -35999);
    EXPECT_EQ(h.send1("GETTIMER [12]~"), "[12] TIMER HOUR=0 STATE=START\r\n");
}

TEST(CommandTable, ReceivedTildeLinesAreAnsweredWithCrLf)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    // Both commands arrive in one piece, so the interpreter has to split them at each "~" itself;
    // the replies are collected afterwards with drain().
    h.interp.feed_received("send_command [128] page=3~GETVAR [12] VAR=1~");
    EXPECT_EQ(h.drain(), (QList<QByteArray>{"SEND_COMMAND [128] PAGE=3\r\n", "[12] VAR=1 VALUE=0\r\n"}));
    EXPECT_EQ(h.protocol_texts(),
              (QList<QByteArray>{"<---| SEND_COMMAND [128] PAGE=3\r\n", ">>> GETVAR [12] VAR=1\r\n"}));
}

TEST(CommandTable, AddressingAndSilentLines)
{
    ServerHarness h;
    // System 12 stands first in the list, which makes it the target of [0] and of lines without an
    // address.
    ASSERT_TRUE(h.load({{12, QStringLiteral("Living room")}, {20, QStringLiteral("Kitchen")}}));
    // [0] and no address at all go to the first system
    EXPECT_EQ(h.send1("GETVAR [0] VAR=3\r\n"), "[12] VAR=3 VALUE=0\r\n");
    EXPECT_EQ(h.send1("GETCLOCK\r\n"), "[12] CLOCK=09.05,00\r\n");
    EXPECT_EQ(h.send1("getvar [ 20 ] var=3\r\n"), "[20] VAR=3 VALUE=0\r\n");
    // unknown devices: no reply, no protocol entry
    for (const char* line : {"MACRO [77] 1~", "GETVAR [77] VAR=1\r\n", "HALLO [77]\r\n", "XYZ [77]\r\n", "SETVAR [-5] VAR=1 VAL=1\r\n"}) {
        SCOPED_TRACE(line);
        // Silence is not the same as "E": XYZ [12] gets "E", but XYZ [77] gets nothing, so an
        // unknown device outweighs an unknown command word.
        EXPECT_TRUE(h.send(line).isEmpty());
        EXPECT_TRUE(h.protocol.isEmpty());
    }
    // SEND_COMMAND for an unknown device is echoed
    EXPECT_EQ(h.send1("SEND_COMMAND [128] PAGE=3\r\n"), "SEND_COMMAND [128] PAGE=3\r\n");
}

// Positions count from 1. In SETVAR=3 the text VAR= begins at the fourth character, too early to
// count as the parameter, so the line is refused although it also has a VAL=.
TEST(CommandTable, PrefixConditionsOfVariableCommands)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    // "VAR=" must stand at the sixth character or later, VAR1=/VAR2= at the sixth/eleventh
    EXPECT_EQ(h.send1("SETVAR=3 VAL=1 [12]\r\n"), "E\r\n");
    EXPECT_EQ(h.send1("GETVAR [12]\r\n"), "E\r\n");
    EXPECT_EQ(h.send1("VARADD=1 [12] VAR2=1 VAR1=2\r\n"), "O\r\n"); // both past their positions
    EXPECT_EQ(h.send1("VARADD=1VAR2=1VAR1=2[12]\r\n"), "E\r\n");    // VAR2= at the 9th character
}

TEST(CommandTable, NoProjectLoaded)
{
    // No load call follows, on purpose. Without systems, even HALLO gets no answer; the scan still
    // reports the server's own [0] line, and S_C is still echoed and logged.
    ServerHarness h;
    EXPECT_TRUE(h.send("HALLO\r\n").isEmpty());
    EXPECT_TRUE(h.send("GETVAR [12] VAR=1\r\n").isEmpty());
    EXPECT_EQ(h.send("scansystem\r\n"), QList<QByteArray>{"FIND_SYSTEM[0]..IP=192.168.1.5/ID=virtual KAVELO\r\n"});
    EXPECT_EQ(h.send1("S_C [5] X\r\n"), "S_C [5] X\r\n");
    EXPECT_TRUE(h.protocol_texts() == QList<QByteArray>{"<---| S_C [5] X\r\n"});
}

// The server's own [0] line comes first, then one line for each system in project order. Leading
// blanks do not stop the command from being recognised.
TEST(CommandTable, ScansysListsEverySystem)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    EXPECT_EQ(h.send("  SCANSYS\r\n"),
              (QList<QByteArray>{"FIND_SYSTEM[0]..IP=192.168.1.5/ID=virtual KAVELO\r\n",
                                 "FIND_SYSTEM[12]..IP=192.168.1.5/Living room\r\n",
                                 "FIND_SYSTEM[20]..IP=192.168.1.5/Kitchen\r\n"}));
    EXPECT_TRUE(h.protocol.isEmpty());
}

// The letters are written as byte escapes, so the test does not depend on the encoding of the
// source text. Each umlaut moves down by 0x20, for example e4 to c4, while df is passed through.
TEST(CommandTable, UpperCaseCoversTheCodePage)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    // ä ö ü in CP1252 become Ä Ö Ü; ß stays
    EXPECT_EQ(h.send1("s_c [12] k\xe4\xf6\xfc\xdf\r\n"), "S_C [12] K\xc4\xd6\xdc\xdf\r\n");
}

// The server counts weekdays from Sunday = 1, Qt from Monday = 1 to Sunday = 7, hence the shifted
// numbers. Two-digit years land in different centuries: 20 is 2020 and 99 is 1999. Impossible
// dates and plain words give an invalid QDate.
TEST(SystemSources, WeekdayNamesAndDateReading)
{
    SystemServerLocale locale;
    EXPECT_EQ(locale.weekday_name(1), QLocale::system().dayName(7)); // Sunday
    EXPECT_EQ(locale.weekday_name(2), QLocale::system().dayName(1)); // Monday
    EXPECT_EQ(locale.read_date(QStringLiteral("24.12.2023")), QDate(2023, 12, 24));
    EXPECT_EQ(locale.read_date(QStringLiteral("1.1.20")), QDate(2020, 1, 1));
    EXPECT_EQ(locale.read_date(QStringLiteral("1.1.99")), QDate(1999, 1, 1));
    EXPECT_FALSE(locale.read_date(QStringLiteral("31.2.2020")).isValid());
    EXPECT_FALSE(locale.read_date(QStringLiteral("HOLIDAY")).isValid());
    SystemServerClock clock;
    const qint64 a = clock.monotonic_ms();
    EXPECT_GE(a, 0);
    // Equal readings are allowed, as both calls can fall into the same millisecond.
    EXPECT_GE(clock.monotonic_ms(), a);
    // The two clocks are read one after the other, so a small difference is accepted.
    EXPECT_LE(qAbs(clock.now().secsTo(QDateTime::currentDateTime())), 2);
}

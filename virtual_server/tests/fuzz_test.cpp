#include "server_harness.h"
#include <QElapsedTimer>
#include <random>

using namespace kvl;
using namespace kvl::test;

namespace {

// Pieces the generator glues together: command words, keys, operators, numbers, noise.
const char* const kPieces[] = {
    "GETVAR",
    "SETVAR",
    "SETVAL++",
    "SETVAL--",
    "SETVAL=+",
    "SETVAL=-",
    "VARADD=",
    "VARSUB=",
    "VARMULTI=",
    "VARDIVI=",
    "IF",
    "WAIT",
    "MACRO",
    "MACRO_VV",
    "SENDEMAIL",
    "SENDEMAIL_VV",
    "SETCLOCK",
    "SETDATE",
    "SETDAYOFWEEK",
    "GETCLOCK",
    "GETDATE",
    "GETDAYOFWEEK",
    "SETTIMER",
    "STARTTIMER",
    "STOPTIMER",
    "GETTIMER",
    "RESETTIMER",
    "SETHOURMETER",
    "SEND_COMMAND",
    "S_C",
    "HALLO",
    "SCANSYS",
    "SHOWSYSTEM",
    "ON",
    "TO",
    "ADD_STRING",
    "[",
    "]",
    "[12]",
    "[20]",
    "[0]",
    "[12:3]",
    ":",
    "{",
    "}",
    "!",
    ".",
    "~",
    "\r\n",
    "\n",
    " ",
    "\t",
    "VAR=",
    "VAL=",
    "VAR1=",
    "VAR2=",
    "HOUR=",
    "CLOCK=",
    "DATE=",
    "DAYOFWEEK=",
    "WEEK=",
    "Y=",
    "M=",
    "D=",
    "]VAR=",
    "]CLOCK",
    "]DATE",
    "]DAYOFWEEK",
    "]TIMERVAL",
    "VAL_VV",
    "VV",
    "TIMER",
    "<>",
    ">=",
    "<=",
    ">",
    "<",
    "=",
    "0",
    "1",
    "-1",
    "5",
    "512",
    "513",
    "32767",
    "32768",
    "-32769",
    "59652",
    "2147483647",
    "-2147483648",
    "99999999999999999999",
    "1.5",
    "2.5",
    "-0.5",
    ".",
    "+",
    "-",
    "9999",
};

QByteArray random_line(std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind(0, 9);
    QByteArray line;
    switch (kind(rng)) {
    case 0: { // binary bytes
        std::uniform_int_distribution<int> len(0, 300), byte(0, 255);
        for (int i = len(rng); i > 0; --i)
            line += char(byte(rng));
        break;
    }
    case 1: { // a 10 kB line of pieces
        std::uniform_int_distribution<int> pick(0, int(std::size(kPieces)) - 1);
        while (line.size() < 10240)
            line += kPieces[pick(rng)];
        break;
    }
    case 2: { // a huge number
        line = "SETVAR[12]VAR=1VAL=" + QByteArray(5000, '9');
        break;
    }
    case 3: // unbalanced brackets and braces
        line = "WAIT 5 [12 {{{ SETVAR [12] VAR=1 VAL=2 ]]] [[[ IF [12] VAR=1 VAL=1 !!!! ...";
        break;
    default: {
        std::uniform_int_distribution<int> count(1, 14), pick(0, int(std::size(kPieces)) - 1);
        for (int i = count(rng); i > 0; --i)
            line += kPieces[pick(rng)];
        break;
    }
    }
    return line;
}

void expect_state_in_range(const VServerState& s)
{
    const size_t n = s.Server_Uhren.size();
    ASSERT_EQ(s.Server_Variablen.size(), n);
    ASSERT_EQ(s.Server_Timerliste.size(), n);
    ASSERT_EQ(s.Server_Warteschlange.size(), n);
    for (size_t i = 1; i < n; ++i) {
        const Server_Uhr& u = s.Server_Uhren[i];
        ASSERT_GE(u.Uhrzeit, 0);
        ASSERT_LE(u.Uhrzeit, 2359);
        ASSERT_LT(u.Uhrzeit % 100, 60);
        ASSERT_LE(u.Datum.size(), 10);
        ASSERT_GE(u.Wochentag, 0);
        ASSERT_LE(u.Wochentag, 9);
        ASSERT_GE(s.Server_Timerliste[i].Zehntel, -59652 * 36000); // SETTIMER products fit 32 bits
        ASSERT_LE(s.Server_Timerliste[i].Zehntel, 59652 * 36000);
        for (int w = 1; w <= VServerState::kWaitSlots; ++w) {
            const Server_Warteplatz& slot = s.Server_Warteschlange[i][size_t(w)];
            ASSERT_LE(slot.Kommando.size(), Server_Warteplatz::kKommandoWidth);
            ASSERT_EQ(slot.Laenge, slot.Kommando.size());
            if (slot.Aktiv) {
                ASSERT_GE(slot.Rest_Zehntel, 1);
            }
        }
    }
}

} // namespace

TEST(Fuzz, RandomAndMalformedLinesKeepTheServerRunning)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    write_macro(h.file("12_1.MAC"), QStringLiteral("m"), {QStringLiteral("MACRO [12] 1~"), QStringLiteral("SETVAL++ [12] VAR=1~")});
    std::mt19937 rng(20240310);
    QElapsedTimer budget;
    budget.start();
    int lines = 0;
    while (budget.elapsed() < 1500) {
        QByteArray line = random_line(rng);
        if (lines % 3 == 0)
            h.interp.feed_received(line); // through the framing
        else                              // straight to the interpreter, ended as every received line is
            h.interp.Server_Empfangszeile_auswerten(line.endsWith('\n') ? line : line + "\r\n");
        if (lines % 7 == 0) {
            h.ticks(1);
            for (int i = 0; i < 3; ++i)
                h.interp.process_next_line();
        }
        ++lines;
        if (lines % 500 == 0) {
            expect_state_in_range(h.state);
            if (HasFatalFailure())
                return;
        }
        for (const QByteArray& r : h.replies)
            ASSERT_TRUE(r.endsWith('\n'));
        h.replies.clear();
        h.protocol.clear();
    }
    expect_state_in_range(h.state);
    EXPECT_GT(lines, 1000);
    // the server still answers
    EXPECT_EQ(h.send1("GETVAR [20] VAR=0\r\n").left(12), "[20] VAR=0 V");
}

TEST(Fuzz, NumberReadingNeverLeavesItsRange)
{
    const QByteArray texts[] = {"", "-", "+", ".", "-.", "1.", ".5", "0.5", "1.5", "99999999999999999999999",
                                QByteArray(10000, '9'), "1 2 3", "\t\n7", "--5", "5-", "\xff\xfe"};
    for (const QByteArray& t : texts) {
        const double v = server_number(t, 0);
        EXPECT_FALSE(std::isnan(v)) << t.toStdString();
        EXPECT_EQ(v, std::nearbyint(v));
        EXPECT_EQ(server_number(t, t.size() + 1, 5), 0);
        EXPECT_EQ(server_number(t, -3, 2), server_number(t, 0, 2));
    }
    EXPECT_EQ(server_number("1.5", 0), 2);
    EXPECT_EQ(server_number("0.5", 0), 0);
    EXPECT_EQ(server_number("-0.5", 0), 0);
    EXPECT_EQ(server_number(" - 1 2.50 1", 0), -13);
    EXPECT_EQ(server_number("12D=24", 0), 12);
    EXPECT_EQ(server_number("123456", 0, 5), 12345);
}

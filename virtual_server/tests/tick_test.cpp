#include "server_harness.h"

using namespace kvl;
using namespace kvl::test;

TEST(Tick, InitialStateFollowsTheComputerClock)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    EXPECT_EQ(h.uhr(12).Uhrzeit, 905);
    EXPECT_EQ(h.uhr(20).Datum, QStringLiteral("10.3.2024"));
    EXPECT_EQ(h.uhr(20).Wochentag, 1); // Sunday
    h.clock.wall = QDateTime(QDate(2024, 3, 16), QTime(23, 59));
    h.interp.Server_Zustand_initialisieren();
    EXPECT_EQ(h.uhr(12).Uhrzeit, 2359);
    EXPECT_EQ(h.uhr(12).Wochentag, 7); // Saturday
}

TEST(Tick, MinuteStepsAndRollOvers)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    EXPECT_EQ(h.send1("GETCLOCK [12]~"), "[12] CLOCK=09.05,00\r\n");
    h.ticks(599);
    EXPECT_EQ(h.send1("GETCLOCK [12]~"), "[12] CLOCK=09.05,00\r\n");
    h.ticks(1);
    EXPECT_EQ(h.send1("GETCLOCK [12]~"), "[12] CLOCK=09.06,00\r\n");
    const struct {
        const char* set;
        const char* after;
    } cases[] = {{"SETCLOCK=2359 [12]~", "[12] CLOCK=00.00,00\r\n"},
                 {"SETCLOCK=1059 [12]~", "[12] CLOCK=11.00,00\r\n"},
                 {"SETCLOCK=1259 [12]~", "[12] CLOCK=13.00,00\r\n"},
                 {"SETCLOCK=0 [12]~", "[12] CLOCK=00.01,00\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        h.send(c.set);
        h.ticks(600);
        EXPECT_EQ(h.send1("GETCLOCK [12]~"), c.after);
    }
    // date and weekday do not roll over at midnight
    EXPECT_EQ(h.uhr(12).Datum, QStringLiteral("10.3.2024"));
}

TEST(Tick, LateTicksCatchUp)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    h.send("STARTTIMER [12]~");
    // 10 ticks that each arrive 1 s late: the clock and timer follow the elapsed time
    for (int i = 0; i < 60; ++i) {
        h.clock.ms += 1000;
        h.interp.tick();
    }
    EXPECT_EQ(h.uhr(12).Uhrzeit, 906);
    EXPECT_EQ(h.timer(12).Zehntel, 600);
    // uneven intervals lose nothing
    for (int i = 0; i < 100; ++i) {
        h.clock.ms += (i % 2) ? 130 : 70;
        h.interp.tick();
    }
    EXPECT_EQ(h.timer(12).Zehntel, 700);
    // a day-long pause (suspended machine) is one step
    h.clock.ms += 24LL * 3600 * 1000 + 60 * 1000;
    h.interp.tick();
    EXPECT_EQ(h.uhr(12).Uhrzeit, 907);
}

TEST(Tick, SystemTimer)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    h.send("START TIMER [12] ~");
    h.ticks(2 * 36000);
    EXPECT_EQ(h.send1("GETTIMER [12]~"), "[12] TIMER HOUR=2 STATE=START\r\n");
    EXPECT_EQ(h.timer(20).Zehntel, 0); // not started
    // 24 hours: the tick that passes 864000 sets it to 0
    h.timer(12).Zehntel = 864000;
    h.ticks(1);
    EXPECT_EQ(h.timer(12).Zehntel, 0);
    h.ticks(3);
    EXPECT_EQ(h.timer(12).Zehntel, 3);
    // set beyond a day: the next tick wraps it
    h.send("SETTIMER [12] HOUR=100~");
    h.ticks(1);
    EXPECT_EQ(h.timer(12).Zehntel, 0);
    h.send("STOPTIMER [12]~");
    h.ticks(5);
    EXPECT_EQ(h.timer(12).Zehntel, 0);
}

TEST(Tick, WaitExpiresIntoTheReceiveQueue)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    EXPECT_EQ(h.send1("WAIT 50 [12] {SETVAR [12] VAR=1 VAL=9}~"), "O\r\n");
    EXPECT_EQ(h.state.Server_Warteschlange[1][1].Kommando, "SETVAR[12]VAR=1VAL=9\r\n");
    EXPECT_EQ(h.state.Server_Warteschlange[1][1].Laenge, 22);
    h.ticks(49);
    EXPECT_TRUE(h.interp.receive_queue_empty());
    h.ticks(1);
    EXPECT_EQ(h.state.Server_Warteschlange[1][1].Aktiv, 0);
    EXPECT_EQ(h.interp.receive_queue_count(), 1);
    EXPECT_EQ(h.var(12, 1), 0); // queued, not yet run
    EXPECT_EQ(h.drain(), QList<QByteArray>{"O\r\n"});
    EXPECT_EQ(h.var(12, 1), 9);
}

TEST(Tick, WaitsExpiringTogetherKeepSystemAndSlotOrder)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    h.send("WAIT 3 [20] {GETVAR [20] VAR=1}~");
    h.send("WAIT 3 [12] {GETVAR [12] VAR=2}~");
    h.send("WAIT 3 [12] {GETVAR [12] VAR=3}~");
    h.ticks(3);
    EXPECT_EQ(h.drain(), (QList<QByteArray>{"[12] VAR=2 VALUE=0\r\n", "[12] VAR=3 VALUE=0\r\n", "[20] VAR=1 VALUE=0\r\n"}));
}

TEST(Tick, WaitEdgeCases)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    // time 0 or negative: runs on the next tick
    EXPECT_EQ(h.send1("WAIT 0 [12] {SETVAR [12] VAR=1 VAL=1}~"), "O\r\n");
    EXPECT_EQ(h.send1("WAIT -5 [12] {SETVAR [12] VAR=2 VAL=1}~"), "O\r\n");
    h.ticks(1);
    h.drain();
    EXPECT_EQ(h.var(12, 1), 1);
    EXPECT_EQ(h.var(12, 2), 1);
    // without braces: the slot is taken with an empty command and frees itself
    EXPECT_EQ(h.send1("WAIT 2 [12] HALLO~"), "O\r\n");
    EXPECT_EQ(h.state.Server_Warteschlange[1][1].Aktiv, 1);
    h.ticks(2);
    EXPECT_EQ(h.state.Server_Warteschlange[1][1].Aktiv, 0);
    EXPECT_TRUE(h.interp.receive_queue_empty());
    // a command longer than a slot is refused
    const QByteArray long_cmd = "WAIT 5 [12] {S_C [12] " + QByteArray(245, 'X') + "}~";
    EXPECT_EQ(h.send1(long_cmd), "E\r\n");
    EXPECT_EQ(h.state.Server_Warteschlange[1][1].Aktiv, 0);
    // the 51st WAIT within the delay: "O", logged as full, not queued
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(h.send1("WAIT 100 [12] {SETVAR [12] VAR=3 VAL=+1}~"), "O\r\n");
    EXPECT_EQ(h.send1("WAIT 100 [12] {SETVAR [12] VAR=4 VAL=1}~"), "O\r\n");
    EXPECT_EQ(h.protocol_texts(),
              (QList<QByteArray>{">>> WAIT 100 [12] {SETVAR [12] VAR=4 VAL=1}\r\n", "          (wait queue full)"}));
    h.ticks(100);
    h.drain();
    EXPECT_EQ(h.var(12, 4), 0);
    // loading again drops pending WAITs, variables and timers
    h.send("WAIT 10 [12] {SETVAR [12] VAR=5 VAL=1}~");
    h.send("STARTTIMER [12]~");
    h.send("SETCLOCK=1111 [12]~");
    h.clock.wall = QDateTime(QDate(2024, 3, 11), QTime(7, 0));
    ASSERT_TRUE(h.load_default());
    h.ticks(20);
    h.drain();
    EXPECT_EQ(h.var(12, 5), 0);
    EXPECT_EQ(h.var(12, 1), 0);
    EXPECT_EQ(h.timer(12).Laeuft, 0);
    EXPECT_EQ(h.uhr(12).Uhrzeit, 700);
    EXPECT_EQ(h.uhr(12).Wochentag, 2);
}

TEST(ReceiveQueue, FramingOfReceivedText)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    h.interp.feed_received("GETCLOCK[12]\r\nGETDATE[12]\r\n");
    h.interp.feed_received("GETVAR[12]VAR=1~GETV");
    h.interp.feed_received("AR[12]VAR=2\n");
    EXPECT_EQ(h.interp.receive_queue_count(), 4);
    // one line per receive tick, in order
    h.replies.clear();
    EXPECT_TRUE(h.interp.process_next_line());
    EXPECT_EQ(h.replies, QList<QByteArray>{"[12] CLOCK=09.05,00\r\n"});
    EXPECT_EQ(h.drain(), (QList<QByteArray>{"[12] DATE=10.3.2024\r\n", "[12] VAR=1 VALUE=0\r\n", "[12] VAR=2 VALUE=0\r\n"}));
    EXPECT_FALSE(h.interp.process_next_line());
    // leading and trailing blanks of a queued line are removed
    h.interp.feed_received("    SCANSYS   \r\n");
    EXPECT_EQ(h.drain().size(), 3);
}

TEST(ReceiveQueue, OverlongLinesAreDroppedWhole)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    h.interp.feed_received(QByteArray(600, 'A') + "\r\nHALLO\r\n");
    h.interp.feed_received(QByteArray(10000, 'B'));
    h.interp.feed_received("\r\nHALLO~");
    EXPECT_EQ(h.interp.dropped_lines(), 2);
    // The line end left of the dropped text is a blank line: not queued.
    EXPECT_EQ(h.drain(), (QList<QByteArray>{"[0].HALLO.BACK.from.virtual KVLServer\r\n",
                                            "[0].HALLO.BACK.from.virtual KVLServer\r\n"}));
}

TEST(ReceiveQueue, PendingLoadRunsOnTheHalfSecondStep)
{
    ServerHarness h;
    const QString path = write_project(h.dir.path(), {{12, QStringLiteral("A")}});
    h.interp.request_project_load(path);
    EXPECT_EQ(h.state.Server_Projekt_Pfad, h.dir.path());
    ServerTickResult r;
    int ticks = 0;
    while (!r.project_load_ran && ticks < 10) {
        h.clock.ms += 100;
        r = h.interp.tick();
        ++ticks;
    }
    EXPECT_LE(ticks, 5);
    EXPECT_TRUE(r.half_second_step);
    EXPECT_TRUE(r.project_loaded);
    EXPECT_EQ(h.state.Server_Projekt_laden_Flag, 0);
    EXPECT_EQ(h.interp.system_count(), 1);
    EXPECT_EQ(h.interp.project_name(), QStringLiteral("Demo House"));
}

// Every one of the 50 WAIT slots takes a command and runs it when its time is up.
TEST(ServerGuards, AllFiftyWaitSlotsRunTheirCommands)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    for (int i = 1; i <= VServerState::kWaitSlots; ++i)
        ASSERT_EQ(h.send1("WAIT " + QByteArray::number(i % 7 + 1) + " [12] {SETVAR [12] VAR=" + QByteArray::number(i) +
                          " VAL=" + QByteArray::number(100 + i) + "}~"),
                  "O\r\n");
    for (int i = 1; i <= VServerState::kWaitSlots; ++i)
        EXPECT_EQ(h.state.Server_Warteschlange[1][size_t(i)].Aktiv, 1) << "slot " << i;
    h.ticks(7);
    EXPECT_EQ(h.drain().size(), VServerState::kWaitSlots);
    for (int i = 1; i <= VServerState::kWaitSlots; ++i) {
        EXPECT_EQ(h.var(12, i), 100 + i) << "VAR=" << i;
        EXPECT_EQ(h.state.Server_Warteschlange[1][size_t(i)].Aktiv, 0) << "slot " << i;
    }
}

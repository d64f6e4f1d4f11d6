/*
 * Pins down the exact bytes of the lines the link sends and the way received chunks are sorted
 * into its collectors. No device is involved: outgoing text is put into a slot and read back
 * through pending_line, and incoming text is handed straight to distribute_chunk. The timers stay
 * stopped, so a slot keeps its text until the test changes it. What happens to a chunk depends on
 * the learning state and on whether the response editor is open, so tests set these before feeding
 * data.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "studio/link/device_link.h"

using namespace kvl;

namespace {

// The bytes cover the awkward cases for hex output: a zero byte, which would end a C string, a
// value needing both digits, and two values above 7F, which are negative as signed char.
const QByteArray kPayload = QByteArray::fromHex("007F80FF");

// The link is initialised from dir and params, so both must be declared before it.
struct LinkFixture {
    QTemporaryDir dir;
    Schnittstellen_Parameter params;
    DeviceLink link{params, dir.filePath("KVL_Studio.INI")};
    LinkFixture() { link.set_timers_running(false); }
};

} // namespace

// --- SENDIRTRANS ---

struct IrCase {
    qint16 lernstatus;
    const char* learn;
};

class IrFrame : public ::testing::TestWithParam<IrCase> { };

// Checks the same line twice, once from the framing function with an explicit state and once
// through the slot, where the link supplies its own learning state.
TEST_P(IrFrame, LearnFlagFollowsLearningState)
{
    const IrCase c = GetParam();
    const QByteArray expected = QByteArray("SENDIRTRANS[12:3]") + c.learn + "\"007F80FF\"\r\n";
    EXPECT_EQ(frame_ir_packet(kPayload, 12, 3, c.lernstatus), expected);

    LinkFixture f;
    f.link.set_IR_Lernstatus(c.lernstatus);
    f.link.put_ir_packet(kPayload, 12, 3);
    EXPECT_EQ(f.link.pending_line(), expected);
}

// The values sit on both sides of each limit: 1 and 99 give LEARN=1, while 0, 100 and -1 give
// LEARN=0.
INSTANTIATE_TEST_SUITE_P(LearnStates, IrFrame,
                         ::testing::Values(IrCase{0, "LEARN=0"}, IrCase{1, "LEARN=1"}, IrCase{99, "LEARN=1"},
                                           IrCase{100, "LEARN=0"}, IrCase{-1, "LEARN=0"}));

TEST(IrFrame, ExampleLineHasNoBlank)
{
    const QByteArray line = frame_ir_packet(QByteArray::fromHex("01A0"), 12, 3, 0);
    // LEARN follows the bracket directly, whereas SENDSTRING has a blank in that place.
    EXPECT_EQ(line, QByteArray("SENDIRTRANS[12:3]LEARN=0\"01A0\"\r\n"));
    EXPECT_EQ(frame_ir_packet(QByteArray::fromHex("0a0b"), 32000, 22, 5),
              QByteArray("SENDIRTRANS[32000:22]LEARN=1\"0A0B\"\r\n"));
}

// --- SENDSTRING ---

TEST(RsFrame, ExampleLine)
{
    // The fields are device 12, port 3, then the list positions for baud, data, parity and stop.
    // The 5 goes out as a position, not as a rate, and "AB" becomes its character codes 41 and 42.
    Sende_Ziel z{12, 3, 5, 1, 0, 0};
    EXPECT_EQ(frame_rs_code("AB", z), QByteArray("SENDSTRING[12:3] B=5 D=1 P=0 S=0\"4142\"\r\n"));
}

TEST(RsFrame, EveryParameterPosition)
{
    for (int b = 0; b <= 11; ++b) {
        Sende_Ziel z{1, 2, b, 0, 0, 0};
        EXPECT_EQ(frame_rs_code(kPayload, z),
                  QByteArray("SENDSTRING[1:2] B=") + QByteArray::number(b) + " D=0 P=0 S=0\"007F80FF\"\r\n")
            << "baud " << b;
    }
    for (int d = 0; d <= 1; ++d) {
        Sende_Ziel z{1, 2, 5, d, 0, 0};
        EXPECT_EQ(frame_rs_code(kPayload, z),
                  QByteArray("SENDSTRING[1:2] B=5 D=") + QByteArray::number(d) + " P=0 S=0\"007F80FF\"\r\n");
    }
    for (int p = 0; p <= 4; ++p) {
        Sende_Ziel z{1, 2, 5, 1, p, 0};
        EXPECT_EQ(frame_rs_code(kPayload, z),
                  QByteArray("SENDSTRING[1:2] B=5 D=1 P=") + QByteArray::number(p) + " S=0\"007F80FF\"\r\n");
    }
    for (int s = 0; s <= 1; ++s) {
        Sende_Ziel z{1, 2, 5, 1, 0, s};
        EXPECT_EQ(frame_rs_code(kPayload, z),
                  QByteArray("SENDSTRING[1:2] B=5 D=1 P=0 S=") + QByteArray::number(s) + "\"007F80FF\"\r\n");
    }
    // d, p and s keep their first character only; b is used whole.
    Sende_Ziel z{7, 8, 11, 12, 34, -1};
    EXPECT_EQ(frame_rs_code("", z), QByteArray("SENDSTRING[7:8] B=11 D=1 P=3 S=-\"\"\r\n"));
}

TEST(SendSlots, RawTextsGoOutUnchanged)
{
    LinkFixture f;
    // Nothing is added, not even a line end. The binary text needs its explicit length of 4, since
    // it starts with a zero byte.
    for (const QByteArray& raw : {QByteArray("GetClock"), QByteArray("SET[1:2]=5~"),
                                  QByteArray("\x00\x7f\x80\xff", 4), QByteArray("REBOOT[7]\r\n")}) {
        f.link.put_line(raw);
        EXPECT_EQ(f.link.Sende_Roh(), 1);
        EXPECT_EQ(f.link.pending_line(), raw);
    }
}

TEST(SendSlots, IrSlotWinsAndEachWriterKeepsItsOwnAddress)
{
    LinkFixture f;
    f.link.put_rs_code("AB", Sende_Ziel{5, 6, 2, 1, 2, 1});
    EXPECT_EQ(f.link.pending_line(), QByteArray("SENDSTRING[5:6] B=2 D=1 P=2 S=1\"4142\"\r\n"));
    // The RS code is still waiting in its own slot, but the IR packet goes first. Each line
    // carries the address given with it, 5:6 and 9:4.
    f.link.put_ir_packet(QByteArray::fromHex("01"), 9, 4);
    EXPECT_EQ(f.link.pending_line(), QByteArray("SENDIRTRANS[9:4]LEARN=0\"01\"\r\n"));
    // A newer text replaces one not yet sent; an RS code always frames, whatever was set before.
    f.link.clear_ir_send_buffer();
    f.link.put_line("x\r\n");
    // put_line has just set Sende_Roh to 1. The RS writer must set it back to 0, or its bytes
    // would go out unframed.
    f.link.put_rs_code("C", Sende_Ziel{1, 1, 0, 0, 0, 0});
    EXPECT_EQ(f.link.Sende_Roh(), 0);
    EXPECT_EQ(f.link.pending_line(), QByteArray("SENDSTRING[1:1] B=0 D=0 P=0 S=0\"43\"\r\n"));
    f.link.clear_send_buffer();
    EXPECT_TRUE(f.link.pending_line().isEmpty());
}

// --- receive collectors ---

struct CollectCase {
    // Used as the test's name, so it must be unique and made of letters and digits only.
    const char* name;
    bool editor_open;
    std::vector<QByteArray> chunks;
    QByteArray antwort; // Empfang_Antwort afterwards
    QByteArray rf;      // RF_Empfangstext afterwards
    QByteArray rest;    // Empfang_Zeilenpuffer afterwards
    std::vector<bool> markers;
};

class Collect : public ::testing::TestWithParam<CollectCase> { };

TEST_P(Collect, Table)
{
    const CollectCase& c = GetParam();
    LinkFixture f;
    f.link.set_response_editor_open(c.editor_open);
    std::vector<bool> markers;
    QObject::connect(&f.link, &DeviceLink::monitor_marker, [&](bool on) { markers.push_back(on); });
    // Collecting the signals as well as reading the final buffer catches an answer that is
    // reported twice or reported while still incomplete.
    QList<QByteArray> answers; // each complete answer is reported once
    QObject::connect(&f.link, &DeviceLink::answer_received, [&](const QByteArray& a) { answers << a; });
    for (const QByteArray& chunk : c.chunks)
        f.link.distribute_chunk(chunk);
    EXPECT_EQ(f.link.Empfang_Antwort(), c.antwort);
    EXPECT_EQ(answers, c.antwort.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{c.antwort});
    EXPECT_EQ(f.link.RF_Empfangstext(), c.rf);
    EXPECT_EQ(f.link.Empfang_Zeilenpuffer(), c.rest);
    EXPECT_EQ(markers, c.markers);
}

// With the editor closed, text waits until a line feed arrives, then the whole buffer moves on:
// "[1] CLOCK=1" and "2:00\r\n" become one answer. With the editor open, a plain line stays put.
// Only a monitor marker ending in CR LF, or a BIDI-RESPONSE block closed by "!!!", empties the
// buffer, and a marker also discards the text around it, such as "xx" and "yy".
INSTANTIATE_TEST_SUITE_P(
    Chunks, Collect,
    ::testing::Values(
        CollectCase{"SplitLineWaitsForLf", false, {"[1] CLOCK=1", "2:00"}, "", "", "[1] CLOCK=12:00", {}},
        CollectCase{"SplitLineCompleted", false, {"[1] CLOCK=1", "2:00\r\n"}, "[1] CLOCK=12:00\r\n", "[1] CLOCK=12:00\r\n", "", {}},
        CollectCase{"TwoLinesOneAnswer", false, {"A=1\r\nB=2\r\n"}, "A=1\r\nB=2\r\n", "A=1\r\nB=2\r\n", "", {}},
        CollectCase{"LfWithoutCr", false, {"O\n"}, "O\n", "O\n", "", {}},
        CollectCase{"EmptyChunkChangesNothing", false, {"", "X"}, "", "", "X", {}},
        CollectCase{"EditorPlainReplyStays", true, {"O\r\n"}, "", "", "O\r\n", {}},
        CollectCase{"EditorMonitorOn", true, {"xx BIDIMONITOR=ON\r\nyy"}, "", "", "", {true}},
        CollectCase{"EditorMonitorOff", true, {"BIDIMONITOR=OFF\r\n"}, "", "", "", {false}},
        CollectCase{"EditorMarkerNeedsCrLf", true, {"BIDIMONITOR=ON"}, "", "", "BIDIMONITOR=ON", {}},
        CollectCase{"EditorResponseBlock", true, {"BIDI-RESPONSE=1;", "2\r\n!!!\r\n"}, "BIDI-RESPONSE=1;2\r\n!!!\r\n", "", "", {}},
        CollectCase{"EditorBlockWithoutTagGrows", true, {"A\r\n!!!\r\n", "B\r\n"}, "", "", "A\r\n!!!\r\nB\r\n", {}},
        CollectCase{"EditorMarkerDiscardsCollected", true, {"A\r\n!!!\r\n", "BIDIMONITOR=ON\r\n"}, "", "", "", {true}},
        CollectCase{"MarkerCaseSensitive", true, {"bidimonitor=on\r\n"}, "", "", "bidimonitor=on\r\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Collect, LastChunkLearnBufferAndTerminalEcho)
{
    LinkFixture f;
    QList<QByteArray> echoed;
    QObject::connect(&f.link, &DeviceLink::terminal_echo, [&](const QByteArray& c) { echoed << c; });

    f.link.distribute_chunk("a");
    EXPECT_EQ(f.link.Empfang_Letzter(), "a");
    // An empty chunk must not overwrite the last one, and it is not echoed either.
    f.link.distribute_chunk("");
    EXPECT_EQ(f.link.Empfang_Letzter(), "a");

    f.link.set_IR_Lernstatus(3);
    f.link.distribute_chunk("L1");
    f.link.distribute_chunk("L2");
    EXPECT_EQ(f.link.Empfang_Lernpuffer(), "L1L2");
    // State 100 still collects: L3 is appended to the learned text, not dropped.
    f.link.set_IR_Lernstatus(100);
    f.link.distribute_chunk("L3");
    EXPECT_EQ(f.link.Empfang_Lernpuffer(), "L1L2L3");
    EXPECT_EQ(f.link.Empfang_Letzter(), "L3");
    f.link.set_IR_Lernstatus(0);
    // Setting the state to 0 does not clear the learn buffer by itself; the next chunk that
    // arrives in that state does.
    f.link.distribute_chunk("z");
    EXPECT_TRUE(f.link.Empfang_Lernpuffer().isEmpty());

    // The terminal sees nothing while the learning state is not 0 (also at 100).
    EXPECT_EQ(echoed, (QList<QByteArray>{"a", "z"}));
}

TEST(Collect, CollectorsAreCappedKeepingTheNewestText)
{
    LinkFixture f;
    // With the four bytes of TAIL each chunk is 1004 bytes over the cap, so even a single one has
    // to be cut at the front.
    QByteArray big(DeviceLink::kCollectorCap + 1000, 'x');
    big.append("TAIL");
    f.link.set_IR_Lernstatus(1);
    f.link.distribute_chunk(big);
    f.link.distribute_chunk(big);
    EXPECT_EQ(f.link.Empfang_Zeilenpuffer().size(), DeviceLink::kCollectorCap);
    EXPECT_TRUE(f.link.Empfang_Zeilenpuffer().endsWith("xTAIL"));
    EXPECT_EQ(f.link.Empfang_Lernpuffer().size(), DeviceLink::kCollectorCap);
    EXPECT_TRUE(f.link.Empfang_Lernpuffer().endsWith("xTAIL"));
    // The line feed completes the capped text, which moves to Empfang_Antwort although a code is
    // being learned. The end of the text must survive the cut.
    f.link.distribute_chunk("\n");
    EXPECT_TRUE(f.link.Empfang_Antwort().endsWith("TAIL\n"));
    EXPECT_TRUE(f.link.Empfang_Zeilenpuffer().isEmpty());
}

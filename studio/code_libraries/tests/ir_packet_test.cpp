/*
 * Checks the path from a list of pulse and pause times to the finished send packet, and the Pronto
 * text reader that feeds the same path. The pair finder fills the slot table, the slot index and
 * the repeat pause of an IRC_Codesatz; the builder then turns that record into bytes, so the pair
 * finder has to run first. Expected bytes are worked out by hand, and refusals are checked by
 * their error code together with an empty packet or an untouched record. The tests share no
 * changing state: each builds its own records.
 */
#include "studio/code_libraries/ir_packet.h"
#include "studio/code_libraries/pronto_ccf.h"
#include "common/text_utils.h"
#include "studio/code_libraries/tests/ir_test_rows.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

using namespace kvl;

namespace {

QList<IR_Timingpaar> pairs(std::initializer_list<std::pair<int, int>> list)
{
    QList<IR_Timingpaar> out;
    for (const auto& p : list) out.append(IR_Timingpaar{p.first, p.second});
    return out;
}

// Runs the pair finder on five pairs of which the second and fourth are equal, so four slots
// result. The mode must be set before the call because it changes how the index is spelled: mode 0
// gives "01213", while mode 3 writes S for slot 0 and counts the others one lower, "S0102".
IRC_Codesatz worked_example(qint16 mode)
{
    IRC_Codesatz c;
    c.Modus = mode;
    c.Frequenz = 38;
    c.Wiederholungen = 4;
    const auto list = pairs({{9000, 4500}, {560, 560}, {560, 1690}, {560, 560}, {560, 40000}});
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a record.
    EXPECT_EQ(IR_Timingpaare_zuordnen(c, list, int(list.size())), IrPairResult::Ok);
    return c;
}

} // namespace

TEST(IrPacket, WorkedExampleGivesTheFortyNineBytes)
{
    const IRC_Codesatz c = worked_example(0);
    EXPECT_EQ(c.Zeit_Index, "01213");
    EXPECT_EQ(c.Paar_Anzahl, 4);
    // The last pair is (560, 40000) and sits alone in slot 3. Its pause moves out of the table as
    // 40 ms, so slot 3 keeps a pause of 0.
    EXPECT_EQ(c.Wiederholpause, 40);
    EXPECT_EQ(c.Pause[3], 0);
    const IrPacketResult p = IR_Sendedaten_erstellen(c, 56);
    ASSERT_TRUE(p.ok());
    // The first byte is the total length, 44 fixed bytes plus 5 index characters = 49 = 0x31. The
    // second is the sum of the bytes from the third on: 1502 mod 256 = 222 = 0xDE.
    EXPECT_EQ(p.packet.toHex().toUpper(), test::worked_example_packet().toHex().toUpper());
    EXPECT_EQ(worked_example(3).Zeit_Index, "S0102");
    // A carrier above the maximum is written as 0; the sum follows.
    const QByteArray low = IR_Sendedaten_erstellen(c, 36).packet;
    EXPECT_EQ(quint8(low[7]), 0);
    // Carrier 38 exceeds the maximum of 36 and is sent as 0, so the sum falls by exactly 38.
    EXPECT_EQ(quint8(low[1]), quint8(0xDE - 38));
}

TEST(IrPacket, DurationsRoundHalvesToEven)
{
    // Counts are in units of 8 µs. 4 is 0.5 and goes to 0, 12 is 1.5 and goes to 2, 20 is 2.5 and
    // goes to 2. 524280 is 65535, the largest 16-bit count; 524284 is 65535.5, rounds to 65536 and
    // no longer fits. Negative times give 0.
    struct Case {
        qint64 us;
        int count; // -1: does not fit
    } cases[] = {{0, 0}, {-5, 0}, {3, 0}, {4, 0}, {12, 2}, {20, 2}, {4500, 562}, {524280, 65535}, {524284, -1}};
    for (const Case& c : cases) {
        const auto r = ir_duration_count(c.us);
        if (c.count < 0) {
            EXPECT_FALSE(r) << c.us;
        } else {
            // 9999 is not among the expected counts, so a missing result fails here instead of
            // passing as some count.
            EXPECT_EQ(r.value_or(9999), c.count) << c.us;
        }
    }
}

TEST(IrPacket, PairFinderCases)
{
    // All pairs the same: one slot, zeros, the repeat pause from slot 0 which keeps its pause.
    IRC_Codesatz same;
    auto list = pairs({{600, 1600}, {600, 1600}, {600, 1600}});
    ASSERT_EQ(IR_Timingpaare_zuordnen(same, list, 3), IrPairResult::Ok);
    EXPECT_EQ(same.Zeit_Index, "000");
    EXPECT_EQ(same.Paar_Anzahl, 1);
    // The pause of 1600 µs becomes 2 ms by rounding.
    EXPECT_EQ(same.Wiederholpause, 2);
    EXPECT_EQ(same.Pause[0], 1600);

    // A, B, C, B: the repeat pause from the highest slot, every pause kept.
    IRC_Codesatz abcb;
    list = pairs({{100, 200}, {300, 4400}, {500, 26600}, {300, 4400}});
    ASSERT_EQ(IR_Timingpaare_zuordnen(abcb, list, 4), IrPairResult::Ok);
    EXPECT_EQ(abcb.Zeit_Index, "0121");
    // The last pair is B in slot 1, yet the value comes from slot 2: 26600 µs rounds to 27 ms.
    // Taking the last pair's 4400 µs would give 4.
    EXPECT_EQ(abcb.Wiederholpause, 27);
    EXPECT_EQ(abcb.Pause[2], 26600);

    // A, B, A in start form: slot 0 is in use twice, so no pause leaves the table.
    IRC_Codesatz aba;
    aba.Modus = 3;
    list = pairs({{100, 200}, {300, 9000}, {100, 200}});
    ASSERT_EQ(IR_Timingpaare_zuordnen(aba, list, 3), IrPairResult::Ok);
    // After the S, each slot number is written one lower. Slot 1 becomes "0", and the second use
    // of slot 0 becomes the character just before "0", which is "/".
    EXPECT_EQ(aba.Zeit_Index, "S0/");
    EXPECT_EQ(aba.Pause[1], 9000);
    EXPECT_EQ(aba.Pause[0], 200);

    // (0, 0) takes a slot of its own: unfilled slots are no match.
    IRC_Codesatz zero;
    list = pairs({{100, 200}, {0, 0}, {100, 200}});
    ASSERT_EQ(IR_Timingpaare_zuordnen(zero, list, 3), IrPairResult::Ok);
    EXPECT_EQ(zero.Zeit_Index, "010");
    EXPECT_EQ(zero.Paar_Anzahl, 2);

    // A ninth distinct pair: refused, the index is not set.
    IRC_Codesatz nine;
    // A value set beforehand shows that a refused list leaves the count as it was.
    nine.Paar_Anzahl = 7;
    list.clear();
    for (int i = 1; i <= 9; ++i) list.append(IR_Timingpaar{100 * i, 200});
    EXPECT_EQ(IR_Timingpaare_zuordnen(nine, list, 9), IrPairResult::TooManyPairs);
    EXPECT_TRUE(nine.Zeit_Index.isEmpty());
    EXPECT_EQ(nine.Paar_Anzahl, 7);
    EXPECT_EQ(IR_Timingpaare_zuordnen(nine, {}, 0), IrPairResult::NoPairs);
}

TEST(IrPacket, BuilderRefusesWhatDoesNotFit)
{
    IRC_Codesatz c = worked_example(0);
    // Each case changes one field of a valid record. 186 index characters give 44 + 186 = 230
    // bytes, the longest packet accepted. Carrier, repeats and repeat pause get one byte each, so
    // 256 and 300 are refused, and a pause of 600000 µs would need the count 75000, more than 16
    // bits hold.
    struct Case {
        const char* what;
        std::function<void(IRC_Codesatz&)> change;
        IrPacketError error;
    } cases[] = {
        {"index of 187", [](IRC_Codesatz& x) { x.Zeit_Index = QString(187, QLatin1Char('0')); }, IrPacketError::TooLong},
        {"index of 186", [](IRC_Codesatz& x) { x.Zeit_Index = QString(186, QLatin1Char('0')); }, IrPacketError::None},
        {"carrier 300", [](IRC_Codesatz& x) { x.Frequenz = 300; }, IrPacketError::ValueTooLarge},
        {"repeats 256", [](IRC_Codesatz& x) { x.Wiederholungen = 256; }, IrPacketError::ValueTooLarge},
        {"repeat pause 300", [](IRC_Codesatz& x) { x.Wiederholpause = 300; }, IrPacketError::ValueTooLarge},
        {"pause 600 ms", [](IRC_Codesatz& x) { x.Pause[1] = 600000; }, IrPacketError::DurationTooLong},
    };
    for (const Case& k : cases) {
        IRC_Codesatz x = c;
        k.change(x);
        // The maximum is 400 so that carrier 300 is not simply written as 0 for being too high; it
        // has to reach the check for the one-byte field.
        const IrPacketResult r = IR_Sendedaten_erstellen(x, 400);
        EXPECT_EQ(r.error, k.error) << k.what;
        EXPECT_EQ(r.packet.isEmpty(), k.error != IrPacketError::None) << k.what;
        if (r.ok()) {
            EXPECT_EQ(r.packet.size(), 44 + trim_blanks(x.Zeit_Index).size()) << k.what;
        }
    }
    // No index: 44 bytes, length 0 at position 7, the sum over 3..44.
    IRC_Codesatz empty;
    const QByteArray p = IR_Sendedaten_erstellen(empty, 56).packet;
    ASSERT_EQ(p.size(), 44);
    EXPECT_EQ(quint8(p[0]), 44);
    EXPECT_EQ(quint8(p[6]), 0);
    // 6, 255 and 255 are the fixed head bytes. They add up to 516, which leaves 4, so the
    // remaining summed bytes must be zero.
    EXPECT_EQ(quint8(p[1]), (6 + 255 + 255) % 256);
}

TEST(IrPacket, HeadCorrectionTouchesBytesTwoToSixOnly)
{
    QByteArray learned = QByteArray::fromHex("0D7701020304AA26031122334455");
    const QByteArray fixed = IR_Sendekopf_korrigieren(learned);
    ASSERT_EQ(fixed.size(), learned.size());
    EXPECT_EQ(fixed.left(1), learned.left(1));
    // The third to sixth bytes get the fixed head, whatever was learned there, and the sum is then
    // made anew. An input too short to hold a head comes back unchanged.
    EXPECT_EQ(fixed.mid(2, 4), QByteArray::fromHex("0600FFFF"));
    EXPECT_EQ(fixed.mid(6), learned.mid(6));
    EXPECT_EQ(quint8(fixed[1]), ir_checksum(fixed));
    EXPECT_EQ(IR_Sendekopf_korrigieren(QByteArray("\x05", 1)), QByteArray("\x05", 1));
}

// ---- Pronto ----

namespace {

const QString kNec = QStringLiteral(
    "0000 006D 0022 0002 0157 00AC 0015 0016 0015 0016 0015 0041 0015 0016 0015 0016 0015 0016 0015 0016 "
    "0015 0016 0015 0041 0015 0041 0015 0016 0015 0041 0015 0041 0015 0041 0015 0041 0015 0041 0015 0016 "
    "0015 0016 0015 0016 0015 0041 0015 0016 0015 0016 0015 0016 0015 0016 0015 0041 0015 0041 0015 0041 "
    "0015 0016 0015 0041 0015 0041 0015 0041 0015 0041 0015 0689 0157 0056 0015 0E47");

} // namespace

// The count words 0022 and 0002 announce 34 once pairs and 2 repeat pairs, 36 in all, so the
// packet has 44 + 36 = 80 = 0x50 bytes. Having a once sequence selects mode 3. The final pause
// 0E47 is 3655 carrier periods, about 96111 µs, and becomes the repeat pause 96 = 0x60 while its
// slot keeps 0.
TEST(IrPronto, StandardNecCodeGivesItsHandWorkedPacket)
{
    const CcfResult r = IR_CCFDaten_auswerten(kNec, 7, QStringLiteral("  Power "), QStringLiteral("4"), 56);
    ASSERT_EQ(r.row, 7) << ccf_message_text(r).toStdString();
    EXPECT_EQ(r.code.Funktions_Name, "Power");
    EXPECT_EQ(r.code.Frequenz, 38);
    EXPECT_EQ(r.code.Modus, 3);
    EXPECT_EQ(r.code.Puls[0], 9019);
    EXPECT_EQ(r.code.Pause[0], 4523);
    EXPECT_EQ(r.code.Pause[1], 579); // 22 periods of 006D
    EXPECT_EQ(r.code.Zeit_Index, "S00100000110111110001000011101111234");
    EXPECT_EQ(r.packet.toHex().toUpper(),
              QByteArray("50A20600FFFF24260335024800D6007B151B0100000000000067044500450045006704450000000000060460"
                         "533030313030303030313130313131313130303031303030303131313031313131323334"));
}

TEST(IrPronto, RefusalsAndTheirMessages)
{
    // Message 0 means accepted. Carrier word 74 is about 56.02 kHz and just above the maximum of
    // 56, word 75 is about 55.3 and passes. Blanks before or after the code are tolerated, but a
    // line break or a double blank breaks the four-digit columns. A single surplus word at the end
    // is ignored.
    struct Case {
        const char* what;
        QString text;
        qint16 max;
        int message;
    } cases[] = {
        {"empty", QString(), 56, 1},
        {"no marker", QStringLiteral("1111 006D 0000 0001 0016 0016"), 56, 1},
        {"misaligned", QStringLiteral("0000 06D 0000 0001 0016 0016"), 56, 4},
        {"marker wrong", QStringLiteral("0001 006D 0000 0001 0016 0016"), 56, 1},
        {"leading blanks", QStringLiteral("   0000 006D 0000 0001 0016 0016"), 56, 0},
        {"leading line break", QStringLiteral("\r\n0000 006D 0000 0001 0016 0016"), 56, 4},
        {"one trailing blank", QStringLiteral("0000 006D 0000 0001 0016 0016 "), 56, 0},
        {"trailing CR LF", QStringLiteral("0000 006D 0000 0001 0016 0016\r\n"), 56, 4},
        {"double blank", QStringLiteral("0000  006D 0000 0001 0016 0016"), 56, 4},
        {"carrier word 74", QStringLiteral("0000 004A 0000 0001 0016 0016"), 56, 2},
        {"carrier word 75", QStringLiteral("0000 004B 0000 0001 0016 0016"), 56, 0},
        {"carrier word 8000", QStringLiteral("0000 8000 0000 0001 0016 0016"), 56, 2},
        {"maximum carrier 0", QStringLiteral("0000 006D 0000 0001 0016 0016"), 0, 2},
        {"no pairs", QStringLiteral("0000 006D 0000 0000"), 56, 3},
        {"counts disagree", QStringLiteral("0000 006D 0001 0001 0016 0016"), 56, 5},
        {"odd last word", QStringLiteral("0000 006D 0000 0001 0016 0016 0099"), 56, 0},
        {"count word 8001", QStringLiteral("0000 006D 8001 0001 0016 0016"), 56, 5},
        {"burst too long", QStringLiteral("0000 006D 0000 0001 FFFF 0016"), 56, 6},
    };
    for (const Case& c : cases) {
        const CcfResult r = IR_CCFDaten_auswerten(c.text, 3, QString(), QStringLiteral("2"), c.max);
        EXPECT_EQ(r.message, c.message) << c.what;
        // The row number doubles as the success sign: the requested row comes back on success, 0
        // on a refusal.
        EXPECT_EQ(r.row, c.message == 0 ? 3 : 0) << c.what;
        EXPECT_EQ(r.packet.isEmpty(), c.message != 0) << c.what;
    }
    // A code without a once sequence gets mode 0 and a plain index.
    const CcfResult plain = IR_CCFDaten_auswerten(QStringLiteral("0000 006D 0000 0002 0016 0016 0016 0041"), 1, {}, {}, 56);
    EXPECT_EQ(plain.code.Modus, 0);
    EXPECT_EQ(plain.code.Zeit_Index, "01");
    EXPECT_EQ(plain.code.Wiederholungen, 0);

    const auto text_of = [](int m) {
        CcfResult r;
        r.message = m;
        return ccf_message_text(r);
    };
    EXPECT_EQ(text_of(1), QString::fromUtf8("keine RAW-Data Kennung !\nStart= 0000 ..."));
    EXPECT_EQ(text_of(2), QString::fromUtf8("Trägerfrequenz zu hoch !"));
    EXPECT_EQ(text_of(3), QString::fromUtf8("keine Timingdaten vorhanden !"));
    EXPECT_EQ(text_of(4), QString::fromUtf8("4-er Kolonnen Fehler !\r\nBeispiel: 0000 006E 0001 0009 005B ..."));
    EXPECT_EQ(text_of(5), QString::fromUtf8("Datenfehler: \r\nCCF-Datenzähler ergeben inkorrekte Gesamtlänge"));
    EXPECT_EQ(ccf_message_title(), "CCF-Data");
    // The filter drops "x" and "!", raises letters to capitals and keeps blanks and line breaks.
    EXPECT_EQ(ccf_filtered(QStringLiteral("00x0 6d\r\n!ab")), QStringLiteral("000 6D\r\nAB"));
}

TEST(IrPronto, NinePairsAreRefused)
{
    QString t = QStringLiteral("0000 006D 0000 0009");
    // Pulses 0010, 0020 up to 0090 with the same pause make nine different pairs, one more than
    // the eight slots take.
    for (int i = 1; i <= 9; ++i) t += QStringLiteral(" %1 0016").arg(i * 16, 4, 16, QLatin1Char('0')).toUpper();
    const CcfResult r = IR_CCFDaten_auswerten(t, 2, {}, {}, 56);
    EXPECT_EQ(r.message, 6);
    // Message 6 also stands for packets that cannot be built, so pair_error tells which step
    // refused.
    EXPECT_EQ(r.pair_error, IrPairResult::TooManyPairs);
    EXPECT_FALSE(ccf_message_text(r).isEmpty());
}

/*
 * Builds AMX and Crestron files in memory, runs them through the two importers and compares the
 * resulting texts, codes and error numbers. The wrappers amx() and crestron() fix the array size
 * and the repeat count for continuous sending, so a test names just what it varies. Good files and
 * limits come first, then malformed files, then the header preview from bytes and from disk, and
 * last the choice of importer by file name. The tests share constants but no state, so they can
 * run in any order.
 */
#include "common/vb_number.h"
#include "studio/code_libraries/ir_import.h"
#include "studio/code_libraries/tests/ir_import_files.h"
#include "testing/hostile_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace kvl;
using namespace kvl::test;

namespace {

// Well above the number of codes in these files, so the limit takes effect just where a test
// passes a smaller size.
constexpr int kArray = 200;
// The repeat count expected where the file asks for continuous sending: repeats 255 in an AMX
// code, 0 in a Crestron block.
constexpr qint16 kContinuous = 3;

IrImport amx(const QByteArray& file, int array_size = kArray)
{
    return IR_AMXDatei_importieren(file, array_size, kContinuous);
}

IrImport crestron(const QByteArray& file, int array_size = kArray)
{
    return IR_CrestronDatei_importieren(file, array_size, kContinuous);
}

// The code's timings are the last bytes of the file, so chopping one byte cuts a timing in half.
QByteArray one_amx(const AmxCode& c, const QByteArray& info = "Info")
{
    return amx_file("Acme", "RC 1", "TV 1", info, {amx_code(c)});
}

// Divisor 25 and repeats 4 come from the defaults of AmxCode, which gives 38 kHz and 4 repeats in
// the checks.
AmxCode example(const QByteArray& name = "Power", int key = 1)
{
    AmxCode c;
    c.name = name;
    c.key = key;
    c.values = amx_example_values();
    return c;
}

// Timings of a Crestron block in units of divisor x 1e6 / 4145146 µs (109: 26.296 µs).
constexpr double kUnit109 = 109 * 1000000.0 / 4145146.0;
// Rounds half to even, so that expected times are whole µs: 342 units of 26.296 µs are 8993.2,
// checked as 8993.
int us(double v)
{
    return int(round_half_even(v));
}

} // namespace

// Ten values make five pairs. Pair 560/560 occurs twice and is stored once, and the last pair
// loses its 40000 µs pause, so it becomes a slot of its own: the order 0, 1, 2, 1, 3 is the index
// "01213".
TEST(IrImportAmx, HeaderAndTheWorkedExample)
{
    // The control characters 0x01 and 0x7F sit inside the maker and the info text and must vanish
    // without ending the field.
    const QByteArray file = amx_file(QByteArray("Ac\x01me"), "RC 1", "TV 1", "Zeile\x7f 1", {amx_code(example())});
    const IrImport r = amx(file);
    ASSERT_EQ(r.IR_Import_Fehler, kIrImportOk);
    // Only printable characters are taken over.
    EXPECT_EQ(r.texts.Hersteller, "Acme");
    EXPECT_EQ(r.texts.Fernbedienung, "RC 1");
    EXPECT_EQ(r.texts.Modell, "TV 1");
    EXPECT_EQ(r.texts.Infotext, "Zeile 1");
    // The AMX header has fields for maker, remote, model and info but none for a category.
    EXPECT_TRUE(r.texts.Kategorie.isEmpty());
    ASSERT_EQ(r.codes.size(), 1);
    const IRC_Codesatz& c = r.codes[0];
    EXPECT_EQ(c.Funktions_Name, "Power");
    EXPECT_EQ(c.Funktions_Nr, 1);
    EXPECT_EQ(c.Frequenz, 38);
    EXPECT_EQ(c.Wiederholungen, 4);
    // Counts the single values, pulses and pauses alike, while Zeit_Index has one character per
    // pair.
    EXPECT_EQ(c.Werte_Anzahl, 10);
    EXPECT_EQ(c.Zeit_Index, "01213");
    EXPECT_EQ(c.Paar_Anzahl, 4);
    // In ms: the last pause of 10000 units of 4 µs is 40000 µs.
    EXPECT_EQ(c.Wiederholpause, 40);
    EXPECT_EQ(c.Puls[0], 9000);
    EXPECT_EQ(c.Pause[0], 4500);
    EXPECT_EQ(c.Pause[2], 1688);
    EXPECT_EQ(c.Pause[3], 0); // the final long pause became the repeat pause
    const IrPacketResult p = IR_Sendedaten_erstellen(c, 56);
    ASSERT_TRUE(p.ok());
    // 44 bytes and one index character for each of the five pairs; 38 kHz is below the limit of 56
    // passed in.
    EXPECT_EQ(p.packet.size(), 49);
    EXPECT_EQ(p.packet.right(5), "01213");
}

TEST(IrImportAmx, FieldsAndEdges)
{
    // A maker of 31 characters without 0 ends at position 31; the remote starts at 32.
    {
        // The name fills its field, so there is no 0 byte to stop at; a reader that looked for one
        // would run on into the remote's name.
        const QByteArray maker(31, 'M');
        const IrImport r = amx(amx_file(maker, "Remote", "Model", "", {amx_code(example())}));
        EXPECT_EQ(r.texts.Hersteller, QString(31, QLatin1Char('M')));
        EXPECT_EQ(r.texts.Fernbedienung, "Remote");
        EXPECT_EQ(r.IR_Import_Fehler, kIrImportOk);
    }
    // Info length 0: the codes start at position 76.
    {
        const QByteArray file = amx_file("A", "B", "C", "", {amx_code(example("First"))});
        // 31 + 21 + 21 bytes of names and 2 bytes of info length make 75, so offset 75 is position
        // 76 counted from 1.
        EXPECT_EQ(file.mid(75, 5), "First");
        const IrImport r = amx(file);
        ASSERT_EQ(r.codes.size(), 1);
        EXPECT_EQ(r.codes[0].Funktions_Name, "First");
        EXPECT_TRUE(r.texts.Infotext.isEmpty());
    }
    // Carrier divisors and repeats.
    const struct {
        // The carrier is 960 / divisor, rounded: 128 gives 7.5 and so 8, 2 gives 480, and 0 gives
        // 0 instead of a division by zero. Repeats of 255 mean continuous, while 254 and 0 are
        // taken as they are. The importer accepts 480 kHz; the upper limit is applied later.
        int divisor, repeats, frequenz, wiederholungen;
    } carriers[] = {{0, 1, 0, 1}, {128, 2, 8, 2}, {2, 255, 480, kContinuous}, {25, 0, 38, 0}, {24, 254, 40, 254}};
    for (const auto& k : carriers) {
        AmxCode c = example();
        c.divisor = k.divisor;
        c.repeats = k.repeats;
        const IrImport r = amx(one_amx(c));
        ASSERT_EQ(r.codes.size(), 1) << k.divisor;
        EXPECT_EQ(r.codes[0].Frequenz, k.frequenz) << k.divisor;
        EXPECT_EQ(r.codes[0].Wiederholungen, k.wiederholungen) << k.repeats;
    }
    // An odd number of values drops the last pulse.
    {
        AmxCode c;
        // Two pairs and a lone pulse: the index has two characters, but Werte_Anzahl keeps the
        // file's count of 5.
        c.values = {100, 200, 100, 300, 100};
        const IrImport r = amx(one_amx(c));
        ASSERT_EQ(r.codes.size(), 1);
        EXPECT_EQ(r.codes[0].Zeit_Index, "01");
        EXPECT_EQ(r.codes[0].Werte_Anzahl, 5);
    }
}

TEST(IrImportAmx, TheLastCodeAndTheArrayLimit)
{
    // 55 bytes: 35 before the timings and 20 for ten values.
    const QByteArray a = amx_code(example("A", 1));
    // A last code of 35 or 36 bytes is not read; one of 39 bytes is.
    for (int tail : {35, 36}) {
        // Read as a code, the filler would claim 0x7878 values and end in kIrImportShortData, so
        // the Ok result shows that the tail was not parsed. It is not counted in left_out either.
        const IrImport r = amx(amx_file("M", "R", "D", "", {a, QByteArray(tail, 'x')}));
        EXPECT_EQ(r.IR_Import_Fehler, kIrImportOk) << tail;
        EXPECT_EQ(r.codes.size(), 1) << tail;
        EXPECT_EQ(r.left_out, 0) << tail;
    }
    AmxCode last;
    last.name = "Last";
    // One pair is the smallest code that yields something: 35 bytes and two values of 2 bytes make
    // 39.
    last.values = {100, 200};
    EXPECT_EQ(amx(amx_file("M", "R", "D", "", {a, amx_code(last)})).codes.size(), 2);

    // A code without a complete pair gives no code and is counted.
    AmxCode lone;
    lone.values = {100};
    AmxCode none;
    none.values = {};
    // The two pairless codes stand between good ones, away from the end, where a short tail is
    // ignored. The second good code is found only if the reader steps over them by their exact
    // lengths, 37 and 35 bytes.
    const IrImport pairless = amx(amx_file("M", "R", "D", "", {a, amx_code(lone), amx_code(none), a}));
    EXPECT_EQ(pairless.codes.size(), 2);
    EXPECT_EQ(pairless.left_out, 2);

    // AMX_Array_Size 2 holds codes 0..2; the two further codes are reported.
    QList<QByteArray> five;
    for (int i = 0; i < 5; ++i) five.append(amx_code(example(QByteArray("C") + QByteArray::number(i), i)));
    // The size is the highest index, so 2 leaves room for three codes. Running out of room is no
    // error: the import stays Ok and left_out tells how many were lost.
    const IrImport r = amx(amx_file("M", "R", "D", "", five), 2);
    EXPECT_EQ(r.IR_Import_Fehler, kIrImportOk);
    ASSERT_EQ(r.codes.size(), 3);
    EXPECT_EQ(r.codes[2].Funktions_Name, "C2");
    EXPECT_EQ(r.left_out, 2);
}

// Name numbers count the name records from 1, so keys 1, 2 and 3 find "Power", "Mute" and "Volume
// +". The blocks must be found both back to back in one record and in a following one.
TEST(IrImportCrestron, HeaderNamesMarkerAndBlocks)
{
    CrestronBlock power;
    power.key = 1;
    power.timings = {342, 171, 21, 64}; // 8993, 4497, 552, 1683 µs
    // Each byte is a pair of positions in timings, counted from 0: 0x01 is 342 and 171, 0x22 is 21
    // and 21, 0x23 is 21 and 64. Three different pairs in the order 0, 1, 2, 1, 2 give "01212".
    power.index = QByteArray::fromHex("01 22 23 22 23");
    CrestronBlock mute = power;
    mute.key = 2;
    mute.repeats = 0;
    // Two blocks in one record, a third in the next.
    CrestronBlock volume = power;
    volume.key = 3;
    volume.divisor = 0;
    const QByteArray file = crestron_file({"Power", "Mute", "Volume +"},
                                          {crestron_block(power) + crestron_block(mute), crestron_block(volume)});
    const IrImport r = crestron(file);
    ASSERT_EQ(r.IR_Import_Fehler, kIrImportOk);
    EXPECT_FALSE(r.not_crestron);
    EXPECT_EQ(r.texts.Hersteller, "Acme");
    EXPECT_EQ(r.texts.Modell, "TV 5");
    EXPECT_EQ(r.texts.Fernbedienung, "RC 9");
    EXPECT_EQ(r.texts.Infotext, "Info");
    ASSERT_EQ(r.codes.size(), 3);
    const IRC_Codesatz& c = r.codes[0];
    EXPECT_EQ(c.Funktions_Name, "Power");
    EXPECT_EQ(c.Funktions_Nr, 1);
    EXPECT_EQ(c.Frequenz, 38);
    EXPECT_EQ(c.Wiederholungen, 2);
    // Here the count is that of the index bytes, one per pair, unlike the AMX import, which counts
    // single values.
    EXPECT_EQ(c.Werte_Anzahl, 5);
    EXPECT_EQ(c.Puls[0], us(342 * kUnit109));
    EXPECT_EQ(c.Pause[0], us(171 * kUnit109));
    EXPECT_EQ(c.Zeit_Index, "01212");
    EXPECT_EQ(r.codes[1].Funktions_Name, "Mute");
    // Repeat 0 is continuous.
    EXPECT_EQ(r.codes[1].Wiederholungen, kContinuous);
    // Divisor 0: no carrier and every timing 0.
    const IRC_Codesatz& v = r.codes[2];
    EXPECT_EQ(v.Funktions_Name, "Volume +");
    EXPECT_EQ(v.Frequenz, 0);
    // Goes over the unused slots too, so that no leftover time can hide behind the first pair.
    for (int i = 0; i < kIrSlots; ++i) {
        EXPECT_EQ(v.Puls[size_t(i)], 0);
        EXPECT_EQ(v.Pause[size_t(i)], 0);
    }
    // With every time 0 the five pairs are equal and share slot 0, although their index bytes
    // differ.
    EXPECT_EQ(v.Zeit_Index, "00000");
}

TEST(IrImportCrestron, IndexNibblesTagAndArraySize)
{
    // Index byte 0x19 with ten timings: timing 1 for the pulse, 9 for the pause.
    CrestronBlock ten;
    // Ten timings make position 9 valid; the values differ, so a mix-up of the nibbles or a shift
    // by one would show in the results.
    ten.timings = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    ten.index = QByteArray::fromHex("19");
    IrImport r = crestron(crestron_file({"Ten"}, {crestron_block(ten)}));
    ASSERT_EQ(r.codes.size(), 1);
    // The high nibble 1 picks the second timing: 20 x 26.296 µs is 526 µs.
    EXPECT_EQ(r.codes[0].Puls[0], us(20 * kUnit109));
    // The only pair's pause (2630 µs) became the repeat pause.
    EXPECT_EQ(r.codes[0].Wiederholpause, 3);
    EXPECT_EQ(r.codes[0].Pause[0], 0);
    // The same 44 bytes as in the AMX example, here with a single index character.
    EXPECT_EQ(IR_Sendedaten_erstellen(r.codes[0], 56).packet.size(), 45);

    // Tag "XX": message 475 and only the header read before it.
    QByteArray xx = crestron_text(243, "Maker") + crestron_text(240, "XX") + crestron_text(244, "Model");
    // The maker's record stands before the tag and the model's after it, which shows that reading
    // stops at the wrong tag and keeps what came before.
    r = crestron(xx);
    EXPECT_TRUE(r.not_crestron);
    // A wrong tag is told by not_crestron alone; a caller that looks just at the error number
    // would take the file for a good one.
    EXPECT_EQ(r.IR_Import_Fehler, kIrImportOk);
    EXPECT_EQ(r.texts.Hersteller, "Maker");
    EXPECT_TRUE(r.texts.Modell.isEmpty());
    EXPECT_TRUE(r.codes.isEmpty());
    // The tag is compared without regard to case.
    EXPECT_FALSE(crestron(crestron_text(240, "ir")).not_crestron);

    // CRESTRON_Array_Size 3 holds codes 1..3; the further ones are reported.
    CrestronBlock k;
    k.timings = {100, 200};
    k.index = QByteArray::fromHex("01");
    QList<QByteArray> records;
    for (int i = 0; i < 5; ++i) records.append(crestron_block(k));
    // The five blocks are split 2 + 2 + 1, so the limit falls in the middle of the second record:
    // its other block and the third record must both be counted. Size 3 holds three codes here,
    // whereas an AMX size of 2 holds three.
    r = crestron(crestron_file({"Eins"}, {records[0] + records[1], records[2] + records[3], records[4]}), 3);
    EXPECT_EQ(r.IR_Import_Fehler, kIrImportOk);
    EXPECT_EQ(r.codes.size(), 3);
    EXPECT_EQ(r.left_out, 2);

    // A block without index bytes has no pair: no code, counted.
    CrestronBlock empty = k;
    empty.index.clear();
    // The good block follows in the same record, so the reader has to step over the 9 bytes of the
    // empty one (5 fixed and two timings) to find it.
    r = crestron(crestron_file({"Eins"}, {crestron_block(empty) + crestron_block(k)}));
    EXPECT_EQ(r.codes.size(), 1);
    EXPECT_EQ(r.left_out, 1);
}

// Each case breaks one rule of a file that is otherwise good, so the error number can be traced to
// that rule. The number, not just the failure, is compared, because the window shows it to the
// user.
TEST(IrImportMalformed, EndWithAnErrorNumber)
{
    CrestronBlock k;
    k.timings = {100, 200};
    k.index = QByteArray::fromHex("01 10");
    // Ends with the marker record, so code records can be appended straight to it.
    const QByteArray head = crestron_file({"A"}, {});
    CrestronBlock nibble_t = k;
    // With two timings the valid positions are 0 and 1; 2 is the first one outside.
    nibble_t.index = QByteArray::fromHex("02"); // pause nibble = t
    CrestronBlock nibble_high = k;
    // Tests the pulse nibble, at the largest value it can take.
    nibble_high.index = QByteArray::fromHex("F0");
    CrestronBlock unnamed = k;
    unnamed.key = 7; // names 0..5 with CRESTRON_Array_Size 5
    CrestronBlock nine;
    // Nine different timings, each used as pulse and pause of its own pair, give nine different
    // pairs, one more than a code can hold.
    for (int i = 1; i <= 9; ++i) nine.timings.append(i * 10);
    nine.index = QByteArray::fromHex("00 11 22 33 44 55 66 77 88");
    CrestronBlock overrun = k;
    // One index byte, which the table chops off. The record length is computed after that and is
    // right, but the block still announces the byte, so the block and not the record is too long.
    overrun.index = QByteArray::fromHex("01");

    AmxCode nine_pairs;
    // Writes each number twice, as pulse and pause: 1 1, 2 2 and so on to 9 9, so no two pairs are
    // equal.
    for (int i = 1; i <= 9; ++i) nine_pairs.values << i << i;
    AmxCode cut = example();

    const struct {
        const char* what;
        bool is_amx;
        QByteArray file;
        qint16 error;
    } cases[] = {
        {"length-0 record", false, head + QByteArray(1, '\0') + crestron_record(crestron_block(k)), kIrImportRecordLength},
        {"length-1 record", false, QByteArray(1, '\1') + head, kIrImportRecordLength},
        {"nibble = t", false, head + crestron_record(crestron_block(nibble_t)), kIrImportTimingIndex},
        {"nibble above t", false, head + crestron_record(crestron_block(nibble_high)), kIrImportTimingIndex},
        {"name number outside", false, crestron_file({"A"}, {crestron_block(unnamed)}), kIrImportNameNumber},
        {"ninth pair", false, head + crestron_record(crestron_block(nine)), kIrImportTooManyPairs},
        {"block past its record", false, head + crestron_record(crestron_block(overrun).chopped(1)), kIrImportShortData},
        {"record past the file", false, (head + crestron_record(crestron_block(k))).chopped(2), kIrImportShortData},
        {"header only", true, amx_file("M", "R", "D", "", {}), kIrImportShortData},
        {"shorter than 76", true, amx_file("M", "R", "D", "", {}).left(60), kIrImportShortData},
        {"info cut", true, amx_file("M", "R", "D", "Info", {amx_code(cut)}, 400), kIrImportShortData},
        {"timings cut", true, one_amx(cut).chopped(1), kIrImportShortData},
        {"info length 0x8000", true, amx_file("M", "R", "D", "", {amx_code(cut)}, 0x8000), kIrImportCount},
        {"count 0x8000", true, [] {
             // The ten values stay in the file and just the count field is changed. 0x8000 has the
             // top bit set and is -32768 as a signed 16-bit number, which gives an error of its
             // own instead of a report of short data.
             AmxCode c = example();
             c.count = 0x8000;
             return one_amx(c);
         }(),
         kIrImportCount},
        {"ninth pair", true, one_amx(nine_pairs), kIrImportTooManyPairs},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        // Array size 5 puts the name number 7 out of range; with the default of 200 that case
        // would not test the limit.
        const IrImport r = c.is_amx ? amx(c.file) : crestron(c.file, 5);
        EXPECT_EQ(r.IR_Import_Fehler, c.error) << c.what;
        EXPECT_TRUE(r.failed()) << c.what;
        EXPECT_GT(r.error_position, 0) << c.what;
        EXPECT_FALSE(ir_import_error_text(r.IR_Import_Fehler).isEmpty()) << c.what;
        // A record of length 0 does not move the reader forward, so the time is bounded as well as
        // the result.
        EXPECT_LT(clock.elapsed(), 1000) << c.what;
    }
}

// Cuts the files at each possible length, from empty to whole, so that a cut falls inside every
// field once.
TEST(IrImportMalformed, EveryPrefixOfAGoodFileEnds)
{
    CrestronBlock k;
    k.timings = {342, 171, 21, 64};
    k.index = QByteArray::fromHex("01 22 23 22 23");
    const QByteArray c = crestron_file({"Power", "Mute"}, {crestron_block(k) + crestron_block(k), crestron_block(k)});
    const QByteArray a = amx_file("Acme", "RC", "TV", "Info", {amx_code(example()), amx_code(example("B", 2))});
    for (qsizetype n = 0; n <= c.size(); ++n) {
        const IrImport r = crestron(c.left(n));
        EXPECT_LE(r.codes.size(), 3);
    }
    for (qsizetype n = 0; n <= a.size(); ++n) {
        // The header with its info takes 79 bytes and each code 55. From 115 to 133 bytes the
        // first code's timings are cut, which must fail; from 134 the first code is whole, and a
        // tail of 35 or 36 bytes behind it is ignored, which leaves one code and no error.
        const IrImport r = amx(a.left(n));
        EXPECT_LE(r.codes.size(), 2);
        // A cut file either ended before the codes or reports the cut.
        if (n < a.size() && n > 75 + 4 + 35) EXPECT_TRUE(r.failed() || r.codes.size() == 1) << n;
    }
}

TEST(IrImportPreview, HeaderTextsOnly)
{
    // A file without codes is an error for the import (kIrImportShortData), but the preview still
    // shows its header.
    const IrImportPreview a = ir_import_preview(IrImportKind::Amx, amx_file("Acme", "RC 1", "TV 1", "Info", {}));
    EXPECT_EQ(a.Hersteller, "Acme");
    EXPECT_EQ(a.Fernbedienung, "RC 1");
    EXPECT_EQ(a.Modell, "TV 1");

    const IrImportPreview c = ir_import_preview(IrImportKind::Crestron, crestron_file({"Power"}, {}));
    EXPECT_EQ(c.Hersteller, "Acme");
    EXPECT_EQ(c.Modell, "TV 5");
    EXPECT_EQ(c.Fernbedienung, "RC 9");
    EXPECT_FALSE(c.not_crestron);

    // The preview ends at 246; a maker after it is not shown.
    const IrImportPreview stop =
        ir_import_preview(IrImportKind::Crestron, crestron_text(240, "IR") + crestron_text(246, "") + crestron_text(243, "Late"));
    EXPECT_TRUE(stop.Hersteller.isEmpty());
    EXPECT_TRUE(ir_import_preview(IrImportKind::Crestron, crestron_text(240, "AB")).not_crestron);
    // A record of length 0 or 1 and an empty file end it quietly.
    for (const QByteArray& bad : {QByteArray(1, '\0'), QByteArray(1, '\1') + crestron_text(243, "X"), QByteArray()}) {
        const IrImportPreview p = ir_import_preview(IrImportKind::Crestron, bad);
        EXPECT_TRUE(p.Hersteller.isEmpty());
        // The flag needs a tag record with another text; a file that ends before its tag is not
        // called foreign.
        EXPECT_FALSE(p.not_crestron);
    }
    // The preview shows what there is of a cut field, where the import reports an error.
    EXPECT_TRUE(ir_import_preview(IrImportKind::Amx, QByteArray("Ac")).Hersteller == "Ac");
}

// The browser's preview reads the first 64 KiB of a regular file: a header record that ends
// on the last byte of them is shown, one that ends a byte later is not; a FIFO shows nothing
// at once, and so does a missing file.
TEST(IrPreviewFile, ReadsTheStartOfARegularFileOnly)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Edge.ir"));
    const QByteArray maker = crestron_text(243, "Edge");
    const auto file_ending_at = [&](qint64 end) {
        // Info records (2..255 bytes each) as filler up to the maker record, which ends at byte `end`.
        QByteArray b = crestron_text(240, "IR");
        // Fills the gap with records of at most 255 bytes, the most a length byte can state.
        for (qint64 gap = end - b.size() - maker.size(); gap > 0;) {
            qint64 n = qMin<qint64>(gap, 255);
            // A record needs at least 2 bytes, its length and its type, so a rest of 1 could not
            // be filled: a gap of 256 is split into 254 and 2.
            if (gap - n == 1)
                --n;
            // The text is 2 bytes shorter than the record because crestron_text adds the type and
            // the length byte.
            b += crestron_text(241, QByteArray(int(n) - 2, 'i'));
            gap -= n;
        }
        return b + maker;
    };
    constexpr qint64 kRead = 64 * 1024; // the preview's reach
    for (const qint64 end : {kRead, kRead + 1}) {
        const QByteArray bytes = file_ending_at(end);
        // Checks the builder itself: if the maker's record were off by a byte, the edge below
        // would prove nothing.
        ASSERT_EQ(bytes.size(), end);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
        // Writes out the buffered bytes; the preview opens the file by its path.
        f.close();
        const IrImportPreview p = ir_import_preview_file(IrImportKind::Crestron, path);
        // With one byte too many the name is missing altogether and is not shown as "Edg".
        EXPECT_EQ(p.Hersteller, end == kRead ? QStringLiteral("Edge") : QString()) << end;
    }
    const QString amx_path = QDir(dir.path()).filePath(QStringLiteral("Sony.IRL"));
    {
        // The inner block closes the file before the preview reads it.
        QFile f(amx_path);
        const QByteArray bytes = amx_file("Acme", "RC 1", "TV 1", "Info", {});
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    EXPECT_EQ(ir_import_preview_file(IrImportKind::Amx, amx_path).Modell, QStringLiteral("TV 1"));

    const QString pipe = QDir(dir.path()).filePath(QStringLiteral("Pipe.IRL"));
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so
    // the kind of file has to be checked before reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Set up before the call that could block.
    test::Watchdog watchdog("the preview of a FIFO");
    const IrImportPreview none = ir_import_preview_file(IrImportKind::Amx, pipe);
    EXPECT_TRUE(none.Hersteller.isEmpty() && none.Modell.isEmpty() && none.Fernbedienung.isEmpty());
    EXPECT_TRUE(ir_import_preview_file(IrImportKind::Amx, QDir(dir.path()).filePath(QStringLiteral("gone.IRL"))).Hersteller.isEmpty());
}

TEST(IrImportKinds, ByTheLastThreeCharacters)
{
    // Case and trailing blanks do not matter, but the dot before "ir" does: "xir" is no import
    // file. "x.IRC" is the studio's own format and gives None.
    const struct {
        const char* path;
        IrImportKind kind;
    } cases[] = {{"/a/Sony.IRL", IrImportKind::Amx}, {"/a/sony.irl  ", IrImportKind::Amx}, {"/a/Sony.IR", IrImportKind::Crestron}, {"/a/sony.ir", IrImportKind::Crestron}, {"/a/x.rem", IrImportKind::IrTrans}, {"/a/x.IRC", IrImportKind::None}, {"/a/xir", IrImportKind::None}, {"", IrImportKind::None}};
    for (const auto& c : cases) EXPECT_EQ(ir_import_kind(QString::fromLatin1(c.path)), c.kind) << c.path;
}

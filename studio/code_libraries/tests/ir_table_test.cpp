#include "studio/code_libraries/ir_row_edit.h"
#include "studio/code_libraries/ir_table.h"
#include "studio/code_libraries/ir_table_model.h"
#include "studio/code_libraries/tests/ir_test_rows.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

using namespace kvl;

namespace {

// A code row with a recognisable data byte; `index`/`count` place it in a set.
Port_Zeile code(const QString& name, char tag, quint8 index = 1, quint8 count = 1)
{
    return test::code_row(name, QByteArray(4, tag), index, count);
}

char tag_of(const Port_Zeile& z)
{
    return z.empty() ? '.' : z.Daten[0];
}

// The table's rows 1..n as tags: "ab.c" = codes a, b, an empty row, code c.
std::string tags(const IrTable& t)
{
    std::string s;
    for (int i = 1; i <= t.array_size(); ++i) s += tag_of(t.row(i));
    return s;
}

// A table of 12 rows: a three-row set at 2..4 ("Toggle", "", ""), single codes at 6 and 8.
IrTable sample()
{
    IrTable t(12);
    t.row(2) = code(QStringLiteral("Toggle"), 'a', 1, 3);
    t.row(3) = code(QString(), 'b', 2, 3);
    t.row(4) = code(QString(), 'c', 3, 3);
    t.row(6) = code(QStringLiteral("Mute"), 'm');
    t.row(8) = code(QStringLiteral("Vol"), 'v');
    t.refresh();
    t.changed = false;
    return t;
}

IRC_Codesatz import_code(const QString& name, qint16 key, qint16 carrier = 38)
{
    IRC_Codesatz c;
    c.Funktions_Name = name;
    c.Funktions_Nr = key;
    c.Frequenz = carrier;
    c.Paar_Anzahl = 1;
    c.Puls[0] = 560;
    c.Pause[0] = 560;
    c.Zeit_Index = QStringLiteral("000");
    return c;
}

} // namespace

TEST(IrTable, CopyPasteAndDeleteTakeWholeSets)
{
    IrTable t = sample();
    EXPECT_EQ(t.counter, 5);
    EXPECT_EQ(tags(t), ".abc.m.v....");

    // Copying the second row of the set copies all three, from its first row.
    const auto clip = t.copy(3);
    ASSERT_EQ(clip.size(), 3u);
    EXPECT_EQ(tag_of(clip[0]), 'a');
    EXPECT_EQ(t.paste(10, clip), 3);
    EXPECT_EQ(tags(t), ".abc.m.v.abc");
    // Rows past the last one are dropped.
    EXPECT_EQ(t.paste(11, clip), 2);
    EXPECT_EQ(tags(t), ".abc.m.v.aab");
    EXPECT_TRUE(t.copy(5).empty()); // an empty row
    EXPECT_EQ(t.paste(0, clip), 0); // outside the table

    // Deleting any row of the set asks about 3 rows and empties the set; nothing moves up.
    ASSERT_EQ(t.delete_question(4), 3);
    t.delete_set(4);
    EXPECT_EQ(tags(t), ".....m.v.aab");
    EXPECT_EQ(t.row(2), Port_Zeile::emptied());
    EXPECT_FALSE(t.delete_question(2));

    // A damaged set reaching outside the table: only rows inside are taken.
    IrTable d(4);
    d.row(1) = code(QStringLiteral("X"), 'x', 3, 5);
    d.row(2) = code(QStringLiteral("Y"), 'y', 1, 1);
    EXPECT_EQ(d.set_of(1).first, 1);
    EXPECT_EQ(d.set_of(1).last, 3);
    EXPECT_EQ(d.copy(1).size(), 3u);
    d.delete_set(1);
    EXPECT_EQ(tags(d), "....");
}

TEST(IrTable, MovingRowsUpAndDown)
{
    IrTable t = sample();
    // Up from 6 with row 5 empty: 6.. move up one, the last row becomes empty.
    EXPECT_EQ(t.move_up(6), IrTable::Move::Moved);
    EXPECT_EQ(tags(t), ".abcm.v.....");
    // Up into an occupied row is refused and nothing moves.
    EXPECT_EQ(t.move_up(5), IrTable::Move::Refused);
    EXPECT_EQ(tags(t), ".abcm.v.....");
    EXPECT_EQ(t.move_up(1), IrTable::Move::Nothing);
    // Down from 2: 2.. move down one, row 2 empty.
    EXPECT_EQ(t.move_down(2), IrTable::Move::Moved);
    EXPECT_EQ(tags(t), "..abcm.v....");
    EXPECT_EQ(t.move_down(12), IrTable::Move::Nothing);
    // A code in the last row would fall off: refused.
    t.row(12) = code(QStringLiteral("Last"), 'z');
    EXPECT_EQ(t.move_down(2), IrTable::Move::Refused);
    EXPECT_EQ(tags(t), "..abcm.v...z");
}

TEST(IrTable, ProntoAndLearnedRows)
{
    IrTable t = sample();
    const QByteArray packet = QByteArray::fromHex("2D1106");
    t.set_ccf_row(12, QStringLiteral("  "), packet);
    EXPECT_EQ(t.row(12).name(), QStringLiteral("CCF-Daten  12").leftJustified(30));
    EXPECT_EQ(t.row(12).Datenlaenge, 0x2D);
    EXPECT_EQ(t.row(12).Index_Gruppe, 1);
    EXPECT_EQ(t.row(12).Menge_Nr, 1);
    t.set_ccf_row(5, QStringLiteral("Power"), packet);
    EXPECT_EQ(t.row(5).name(), QStringLiteral("Power").leftJustified(30));

    // Learned rows: the name only on the first; the final target selected.
    const std::vector<Port_Zeile> learned = {code(QStringLiteral("Rec"), 'r', 1, 2), code(QStringLiteral("Rec"), 's', 2, 2)};
    EXPECT_EQ(t.take_learned(9, learned), 11);
    EXPECT_EQ(t.row(9).name().trimmed(), "Rec");
    EXPECT_EQ(t.row(10).name(), QString(30, QLatin1Char(' ')));
    EXPECT_EQ(t.row(10).Index_Gruppe, 2);
    // Past the last row they are refused, nothing written.
    const std::string before = tags(t);
    EXPECT_EQ(t.take_learned(12, learned), 0);
    EXPECT_EQ(tags(t), before);
    EXPECT_EQ(t.take_learned(11, learned), 12);
}

TEST(IrTable, ImportTakeOverSkipsHighCarriersAndCountsTheSet)
{
    IrTable t(4);
    const QList<IRC_Codesatz> codes = {
        import_code(QStringLiteral("Power"), 1),
        import_code(QStringLiteral("Toggle"), 2),
        import_code(QStringLiteral("Toggle"), 2, 455), // above the maximum: skipped (549)
        import_code(QStringLiteral("Toggle"), 2),
        import_code(QStringLiteral("Mute"), 3),
        import_code(QStringLiteral("Extra"), 4), // no row left
    };
    const auto r = t.IR_Importdaten_uebernehmen(codes, 56);
    EXPECT_TRUE(r.frequency_skipped);
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(r.left_out, 1);
    EXPECT_EQ(t.row(1).name().trimmed(), "Power");
    EXPECT_EQ(t.row(2).name().trimmed(), "Toggle");
    EXPECT_EQ(t.row(3).name(), QString(30, QLatin1Char(' ')));
    // The set holds the two rows taken.
    EXPECT_EQ(t.row(2).Index_Gruppe, 1);
    EXPECT_EQ(t.row(2).Menge_Nr, 2);
    EXPECT_EQ(t.row(3).Index_Gruppe, 2);
    EXPECT_EQ(t.row(3).Menge_Nr, 2);
    EXPECT_EQ(t.row(4).name().trimmed(), "Mute");
    EXPECT_EQ(t.row(1).Datenlaenge, 47);
    EXPECT_EQ(t.row(1).payload(), IR_Sendedaten_erstellen(codes[0], 56).packet);
    // A record with a packet that cannot be built is left out.
    IRC_Codesatz bad = import_code(QStringLiteral("Bad"), 5);
    bad.Wiederholungen = 300;
    EXPECT_EQ(t.IR_Importdaten_uebernehmen({bad}, 56).left_out, 1);
}

TEST(IrTable, CloseQuestions)
{
    struct Case {
        bool changed;
        bool rows;
        const char* maker;
        const char* caption;
        IrCloseQuestion q;
    } cases[] = {
        {true, true, "Acme", "/lib/Acme.irc", IrCloseQuestion::SaveAsLibrary},
        {true, true, "Acme", "-?-", IrCloseQuestion::SaveAsLibrary},
        {true, true, "Acme", "/lib/Import.IRL", IrCloseQuestion::SaveAsLibrary}, // another suffix is asked too
        {true, true, "Acme", "/proj/12_3.out", IrCloseQuestion::SaveProject},
        {false, true, "Acme", "/lib/Acme.irc", IrCloseQuestion::None},
        {true, false, "Acme", "/lib/Acme.irc", IrCloseQuestion::None},
        {false, true, "", "/lib/Acme.irc", IrCloseQuestion::Mandatory}, // also without changes
        {true, true, " ", "/proj/12_3.out", IrCloseQuestion::Mandatory},
        {true, false, "", "-?-", IrCloseQuestion::None},
    };
    for (const Case& c : cases) {
        IrTable t(3);
        if (c.rows) t.row(2) = code(QStringLiteral("A"), 'a');
        t.refresh();
        t.changed = c.changed;
        t.header.Hersteller = QString::fromLatin1(c.maker);
        t.header.Modell = QStringLiteral("TV");
        t.caption = QString::fromLatin1(c.caption);
        EXPECT_EQ(t.close_question(), c.q) << c.caption << " changed " << c.changed << " rows " << c.rows;
        EXPECT_EQ(t.can_save(), c.rows && QString::fromLatin1(c.maker).trimmed().size() > 0) << c.caption;
    }
    IrTable t(3);
    EXPECT_EQ(t.file_save_route(), IrFileSave::AutoName);
    EXPECT_EQ(t.save_as_proposal(), "*.IRC");
    t.caption = QStringLiteral("/proj/12_3.out");
    EXPECT_EQ(t.file_save_route(), IrFileSave::AutoName);
    t.caption = QStringLiteral("/lib/Acme TV Ver_0.irc");
    EXPECT_EQ(t.file_save_route(), IrFileSave::Overwrite);
    EXPECT_EQ(t.save_as_proposal(), "/lib/Acme TV Ver_0.irc");
}

TEST(IrTable, GridTexts)
{
    IrTable t = sample();
    t.row(6).Zeiterfassung = 1;
    t.row(6).Verzoegerung = 12;
    t.row(8).Zeiterfassung = 2;
    t.row(3).Zeiterfassung = 7;
    IrTableModel m(t);
    const auto cell = [&m](int r, int c) { return m.data(m.index_of(r, c)).toString(); };
    EXPECT_EQ(m.rowCount(), 12);
    EXPECT_EQ(cell(3, 0), "3");
    EXPECT_EQ(cell(2, 1), QStringLiteral("Toggle").leftJustified(30));
    EXPECT_EQ(cell(3, 2), "2 von 3");
    EXPECT_EQ(cell(3, 3), "");
    EXPECT_EQ(cell(2, 3), "-");
    EXPECT_EQ(cell(6, 3), "Start");
    EXPECT_EQ(cell(8, 3), "Stop");
    EXPECT_EQ(cell(6, 4), " 12");
    EXPECT_EQ(cell(5, 1), "");
    EXPECT_EQ(cell(5, 4), "");
}

// ---- row editor ----

namespace {

// A 49-byte packet of mode `mode` in a row (carrier 38, repeats 4).
Port_Zeile packet_row(quint8 mode, int stored_length = 49)
{
    QByteArray p = test::worked_example_packet();
    p[8] = char(mode);
    p[1] = char(quint8(p[1]) + mode);
    Port_Zeile z = test::code_row(QStringLiteral("Power"), p);
    z.Datenlaenge = quint8(stored_length);
    return z;
}

const IrCarrierLimits kLimits{0, 30, 56};

} // namespace

TEST(IrTable, RowEditorWritesBackAndKeepsTheSum)
{
    struct Case {
        const char* what;
        quint8 mode;
        int carrier_typed;
        int repeats;
        int carrier_stored;
        int repeats_stored;
    } cases[] = {
        {"mode 3: repeats written", 3, 40, 7, 40, 7},
        {"mode 0x10: byte 43 untouched", 0x10, 40, 7, 40, 4},
        {"carrier above the maximum", 3, 99, 4, 56, 4},
        {"carrier below the minimum", 3, 20, 4, 30, 4},
        {"the none value stays", 3, 0, 4, 0, 4},
    };
    for (const Case& c : cases) {
        Port_Zeile z = packet_row(c.mode);
        const QByteArray before = z.payload();
        IrEditValues v = ir_edit_values(z);
        EXPECT_EQ(v.frequenz, 38);
        EXPECT_EQ(v.repeats, 4);
        v.frequenz = c.carrier_typed;
        v.repeats = c.repeats;
        v.zeiterfassung = 2;
        v.delay = 25;
        v.name = QStringLiteral("Power On");
        ir_edit_write_back(z, v, kLimits);
        const QByteArray after = z.payload();
        EXPECT_EQ(quint8(after[7]), c.carrier_stored) << c.what;
        EXPECT_EQ(quint8(after[42]), c.repeats_stored) << c.what;
        EXPECT_EQ(quint8(after[1]), ir_checksum(after)) << c.what;
        // Nothing but bytes 2, 8 and 43 changes.
        for (int i = 0; i < after.size(); ++i)
            if (i != 1 && i != 7 && i != 42) {
                EXPECT_EQ(after[i], before[i]) << c.what << " byte " << i + 1;
            }
        EXPECT_EQ(z.Zeiterfassung, 2);
        EXPECT_EQ(z.Verzoegerung, 25);
        EXPECT_EQ(z.name(), QStringLiteral("Power On").leftJustified(30));
        EXPECT_EQ(z.Datenlaenge, 49);
    }
    // A packet stored cut to 230 bytes: the sum takes the change, it is not summed anew.
    Port_Zeile cut = packet_row(3, 240);
    const quint8 sum = quint8(cut.Daten[1]);
    IrEditValues v = ir_edit_values(cut);
    v.frequenz = 40;
    ir_edit_write_back(cut, v, kLimits);
    EXPECT_EQ(quint8(cut.Daten[1]), quint8(sum + 2));
    EXPECT_TRUE(ir_edit_has_timings(packet_row(15)));
    EXPECT_FALSE(ir_edit_has_timings(packet_row(16)));
}

TEST(IrTable, RowEditorTexts)
{
    EXPECT_EQ(ir_carrier_range_text(kLimits), "(Bereich=  0 ; 30 -  56 KHz)");
    struct Case {
        int tenths;
        const char* sec;
        const char* min;
    } cases[] = {
        {25, " = 2.5 Sekunde(n)", " = .04 Minute(n)"},
        {123, " = 12.3 Sekunde(n)", " = .2 Minute(n)"},
        {0, " = 0 Sekunde(n)", " = 0 Minute(n)"},
        {9999, " = 999.9 Sekunde(n)", " = 16.66 Minute(n)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(delay_seconds_text(c.tenths), QString::fromLatin1(c.sec));
        EXPECT_EQ(delay_minutes_text(c.tenths), QString::fromLatin1(c.min));
    }
    EXPECT_EQ(ir_clamp_carrier(99, kLimits), 56);
    EXPECT_EQ(ir_clamp_carrier(0, kLimits), 0);
    EXPECT_EQ(ir_clamp_carrier(29, kLimits), 30);
}

// The table of the response editor: the take-over check, take-over and row loading, row
// commands, the save checks and the file names.
#include "studio/response_eib/rin_table.h"
#include "testing/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// A valid level 1.
RinEntry level1(const QString& hex = QStringLiteral("0D0A"), const QString& pos = QStringLiteral("1"))
{
    // The link flags keep their defaults, so the check ends at level 1 and the other levels may
    // stay empty.
    RinEntry e;
    e.first_check = hex;
    e.pos1 = pos;
    return e;
}

// Level 3 with kind `code` and everything that kind needs.
RinEntry level3(int code)
{
    RinEntry e;
    // With option1 and option2 set, levels 1 and 2 may stay empty, so the check goes on to level 3
    // and judges only what the kind needs.
    e.option1 = true;
    e.option2 = true;
    e.option3 = code;
    // One search string for each kind that has one: slots 0 to 4 belong to kinds 0, 1, 3, 5 and 6.
    e.third_check = {"41", "4142", "43", "0D0A", "03"};
    // The nine positions are shared out among the kinds: slot 0 for kind 1, slot 1 for kind 2,
    // slots 2 to 7 for kind 4 and slot 8 for kind 6. The values run from 2 to 10, since 0 counts
    // as not set.
    for (int k = 0; k < 9; ++k)
        e.val_pos[size_t(k)] = QString::number(k + 2);
    // Likewise for the variables: slot 0 for kind 2, slot 1 for kind 3, then six slots each for
    // kinds 4, 5 and 6, starting at 2, 8 and 14.
    for (int k = 0; k < 20; ++k)
        e.val_no[size_t(k)] = QString::number(k + 20);
    return e;
}

} // namespace

TEST(RinTable, TakeOverChecks)
{
    struct Case {
        const char* name;
        std::function<void(RinEntry&)> make;
        // The number of the message, 0 when the entry passes. 1077 stands for a fault in level 1
        // and 1078 for one in level 2.
        int text_no;
    };
    const Case cases[] = {
        {"level 1 ok", [](RinEntry& e) { e = level1(); }, 0},
        {"level 1 empty", [](RinEntry&) {}, 1077},
        {"level 1 red", [](RinEntry& e) { e = level1(QStringLiteral("0D0")); }, 1077},
        {"level 1 position 0", [](RinEntry& e) { e = level1(QStringLiteral("0D"), QStringLiteral("0")); }, 1077},
        {"level 1 red but linked on", [](RinEntry& e) {
             // An odd number of digits is a fault even when the level is linked on: an empty field
             // skips the level, a half-typed one does not.
             e = level1(QStringLiteral("0D0"));
             e.option1 = true;
         },
         1077},
        {"level 1 skipped, level 2 ok", [](RinEntry& e) {
             e.option1 = true;
             e.second_check = QStringLiteral("06");
             e.pos2 = QStringLiteral("2.5");
         },
         0},
        {"level 2 empty", [](RinEntry& e) { e.option1 = true; }, 1078},
        {"level 2 red but linked on", [](RinEntry& e) {
             e.option1 = true;
             e.option2 = true;
             e.second_check = QStringLiteral("061");
         },
         1078},
        {"level 3 no kind passes", [](RinEntry& e) {
             e = level3(0);
             e.option3 = kNoOption;
         },
         0},
    };
    for (const Case& c : cases) {
        RinEntry e;
        c.make(e);
        EXPECT_EQ(RIN_Tabelle_pruefen(e).text_no, c.text_no) << c.name;
    }

    // Each kind of analysis 3: complete passes, each missing part gives 1079 + code.
    struct Missing {
        int code;
        // Takes one needed part out of an otherwise complete entry.
        std::function<void(RinEntry&)> drop;
    };
    const Missing missing[] = {
        {0, [](RinEntry& e) { e.third_check[0] = "4"; }},
        {1, [](RinEntry& e) { e.third_check[1].clear(); }},
        {1, [](RinEntry& e) { e.val_pos[0] = "0"; }},
        {2, [](RinEntry& e) { e.val_pos[1] = "0"; }},
        {2, [](RinEntry& e) { e.val_no[0] = ""; }},
        {3, [](RinEntry& e) { e.third_check[2] = "431"; }},
        {3, [](RinEntry& e) { e.val_no[1] = "0"; }},
        {4, [](RinEntry& e) {
             // The whole group has to go, because a single position left over would satisfy kind
             // 4, as the last check of this test shows.
             for (int k = 2; k <= 7; ++k)
                 e.val_pos[size_t(k)] = "0";
         }},
        {4, [](RinEntry& e) {
             for (int k = 2; k <= 7; ++k)
                 e.val_no[size_t(k)] = "0";
         }},
        {5, [](RinEntry& e) { e.third_check[3].clear(); }},
        {5, [](RinEntry& e) {
             for (int k = 8; k <= 13; ++k)
                 e.val_no[size_t(k)] = "0";
         }},
        {6, [](RinEntry& e) { e.third_check[4].clear(); }},
        {6, [](RinEntry& e) { e.val_pos[8] = "0"; }},
        {6, [](RinEntry& e) {
             for (int k = 14; k <= 19; ++k)
                 e.val_no[size_t(k)] = "0";
         }},
    };
    // Complete entries must pass first; only then does a failure below prove that the dropped part
    // was the cause.
    for (int code = 0; code < kRinOptions; ++code)
        EXPECT_TRUE(RIN_Tabelle_pruefen(level3(code)).ok()) << code;
    for (const Missing& m : missing) {
        RinEntry e = level3(m.code);
        m.drop(e);
        const RinCheck c = RIN_Tabelle_pruefen(e);
        EXPECT_EQ(c.text_no, 1079 + m.code) << m.code;
        EXPECT_EQ(c.level, 3);
        // Codes count from 0 and the text from 1: kind 4 gives message 1083 and speaks of Option
        // 5.
        EXPECT_EQ(c.german, QStringLiteral("Analyse 3 / Option %1 fehlerhaft !").arg(m.code + 1));
    }
    // Kind "5": one position and one variable suffice.
    RinEntry e = level3(4);
    for (int k = 2; k <= 7; ++k) {
        e.val_pos[size_t(k)] = "0";
        e.val_no[size_t(k)] = "0";
    }
    // The fourth position and the second variable of the group: they need not be the first slots,
    // nor stand in the same place.
    e.val_pos[5] = "3";
    e.val_no[3] = "12";
    EXPECT_TRUE(RIN_Tabelle_pruefen(e).ok());
}

TEST(RinTable, TakeOverLoadTakeOverKeepsTheRow)
{
    for (int code = 0; code < kRinOptions; ++code) {
        RinTable t(5);
        RinEntry e = level3(code);
        e.name = QStringLiteral(" Antwort ");
        e.syntax = QStringLiteral(" MACRO [12] 1~ ");
        e.option4 = code % 2 == 0;
        t.take_over(2, e);
        // A copy, since the second take_over writes to the same row.
        const RinRow first = t.row(2);
        EXPECT_EQ(first[1], "Antwort");
        EXPECT_EQ(first[3], "MACRO [12] 1~");
        EXPECT_EQ(first[23], QString::number(code));
        EXPECT_EQ(first.marker, code % 2 == 0 ? RinMarker::NextRow : RinMarker::Single);

        const RinEntry loaded = t.load_row(2);
        EXPECT_EQ(loaded.option3, code);
        // Rows are compared, not entries: a row has room for the values of its own kind only, so
        // what level3 filled in for the others is lost on the way.
        t.take_over(2, loaded);
        EXPECT_EQ(t.row(2), first) << "code " << code;
        // Through a file record as well.
        EXPECT_EQ(rin_row_from_record(rin_record_from_row(first))[23], first[23]);
    }

    // Empty name and command: "Analyse <r>" and "~"; an empty row loads the reset values.
    RinTable t(10);
    t.take_over(7, level1());
    EXPECT_EQ(t.row(7)[1], "Analyse 7");
    EXPECT_EQ(t.row(7)[3], "~");
    EXPECT_EQ(t.row(7)[10], "");
    EXPECT_EQ(t.row(7)[23], "0");
    const RinEntry empty = t.load_row(3);
    // Loading must reset the fields to their defaults, otherwise values of the row shown before
    // would stay in the editor.
    EXPECT_EQ(empty, RinEntry());
    EXPECT_EQ(empty.pos1, "0");
    EXPECT_EQ(empty.option3, 0);
}

TEST(RinTable, RowCommands)
{
    RinTable t(5);
    for (int r = 1; r <= 5; ++r) {
        RinEntry e = level1();
        e.name = QStringLiteral("Zeile %1").arg(r);
        t.take_over(r, e);
    }
    // The move commands return the row where the moved line now stands, so a selection can follow
    // it; at either edge that is the same row.
    EXPECT_EQ(t.move_up(1), 1); // nothing to exchange at the top
    EXPECT_EQ(t.row(1)[1], "Zeile 1");
    EXPECT_EQ(t.move_down(5), 5);
    // Rows 2 and 3 change places; the move_up(3) below restores the order before the deletion.
    EXPECT_EQ(t.move_down(2), 3);
    EXPECT_EQ(t.row(2)[1], "Zeile 3");
    EXPECT_EQ(t.row(3)[1], "Zeile 2");
    EXPECT_EQ(t.move_up(3), 2);
    EXPECT_EQ(t.row(2)[1], "Zeile 2");

    t.delete_row(3);
    // Deleting empties the row in place: the rows below do not move up, and the gap disappears
    // only in the file.
    EXPECT_EQ(t.row(3), RinRow());
    EXPECT_EQ(t.named_rows(), 4);
    const QByteArray bytes = rin_file_bytes(t.header, t.rows());
    // Header and filler take 322 bytes, the four named rows 4 times 322.
    EXPECT_EQ(bytes.size(), 5 * 322); // four rows, renumbered

    // A table without rows ignores the commands.
    RinTable none(0);
    none.take_over(1, level1());
    none.delete_row(1);
    EXPECT_EQ(none.move_up(1), 1);
    EXPECT_EQ(none.limit(), 0);
}

TEST(RinTable, SaveChecks)
{
    RinTable t(3);
    // The checks run in a fixed order, maker, model, then at least one named row, and the first
    // fault is reported.
    EXPECT_EQ(t.RIN_Daten_pruefen().text_no, 1074);
    t.header.Hersteller = QStringLiteral("Acme");
    EXPECT_EQ(t.RIN_Daten_pruefen().text_no, 1075);
    EXPECT_EQ(t.RIN_Daten_pruefen().focus, RinDataField::Model);
    t.header.Modell = QStringLiteral(" AV ");
    EXPECT_EQ(t.RIN_Daten_pruefen().text_no, 1076);
    // One named row is enough, and it may be the last one.
    t.take_over(3, level1());
    EXPECT_TRUE(t.RIN_Daten_pruefen().ok());
}

TEST(RinTable, SaveRoutesAndNames)
{
    // /data/Projects2 begins with the same letters but lies outside this folder, so comparing bare
    // text would take its library file for one of the project's.
    const QString project = QStringLiteral("/data/Proj");
    struct Case {
        QString caption;
        RinLibrarySave route;
        QString preset;
    } cases[] = {
        {"-?-", RinLibrarySave::AutoName, "*.RIN"},
        {"/data/Proj/12_3.in", RinLibrarySave::AutoName, "*.RIN"},
        {"/data/Projects2/Acme AV Ver_0.RIN", RinLibrarySave::AskOverwrite, "/data/Projects2/Acme AV Ver_0.RIN"},
        {"/lib/Acme AV Ver_0.rin", RinLibrarySave::AskOverwrite, "/lib/Acme AV Ver_0.rin"},
        // A port file of another project: a new library file (not nothing at all).
        {"/data/Other/12_3.in", RinLibrarySave::AutoName, "*.RIN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rin_library_route(c.caption, project), c.route) << c.caption.toStdString();
        // A caption that names a RIN file is offered again as it is, in either spelling of the
        // extension; the others give the *.RIN pattern.
        EXPECT_EQ(rin_save_as_preset(c.caption), c.preset) << c.caption.toStdString();
    }

    QTemporaryDir dir;
    ASSERT_TRUE(test::write_file_bytes(dir.filePath(QStringLiteral("Nuell A B Ver_0.RIN")), "x"));
    const std::optional<QString> name = rin_library_file(dir.path(), QString::fromUtf8("Nüll"), QStringLiteral("A/B"));
    ASSERT_TRUE(name);
    // ü becomes ue and the slash a blank, since it would split the path. Ver_0 is taken, so the
    // number goes up to 1 and the existing file stays untouched.
    EXPECT_EQ(*name, QDir(dir.path()).filePath(QStringLiteral("Nuell A B Ver_1.RIN")));

    // The port file keeps an existing spelling.
    EXPECT_EQ(rin_port_file(dir.path(), 12, 3), QDir(dir.path()).filePath(QStringLiteral("12_3.in")));
    ASSERT_TRUE(test::write_file_bytes(dir.filePath(QStringLiteral("12_3.IN")), "x"));
    // An existing 12_3.IN is used again, so that no second file differing only in case appears
    // beside it.
    EXPECT_EQ(rin_port_file(dir.path(), 12, 3), QDir(dir.path()).filePath(QStringLiteral("12_3.IN")));
}

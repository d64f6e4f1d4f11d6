#include "studio/code_libraries/rs_table.h"
#include "studio/code_libraries/rs_table_model.h"
#include "studio/code_libraries/tests/ir_test_rows.h"
#include "testing/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// Rows as letters: a letter is a row with that data byte, 'n' a named row without data,
// '.' a row without a name.
Port_Zeile row_of(char c)
{
    if (c == '.') return Port_Zeile::emptied();
    if (c == 'n') return Port_Zeile::filled(QStringLiteral("Named"), QByteArray());
    return test::code_row(QString(QChar(c)).toUpper(), QByteArray(2, c), 0, 0);
}

char letter_of(const Port_Zeile& z)
{
    if (!z.empty()) return z.Daten[0];
    return z.occupied() ? 'n' : '.';
}

RsTable table_of(const std::string& rows)
{
    RsTable t(0, int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) t.row(int(i) + 1) = row_of(rows[i]);
    return t;
}

std::string letters(const RsTable& t)
{
    std::string s;
    for (int i = 1; i <= t.last_row(); ++i) s += letter_of(t.row(i));
    return s;
}

} // namespace

TEST(RsTable, StopBitsAndParityExcludeEachOther)
{
    RsTable t(0, 10);
    EXPECT_EQ(t.params(), RsParameter{}); // 9600 8N1
    // The reader's order (baud, parity, stop, data): parity and two stop bits give NONE/2.
    t.apply_stored(RsParameter{6, 2, 1, 0});
    EXPECT_EQ(t.params(), (RsParameter{6, 0, 1, 0}));
    EXPECT_FALSE(t.changed);
    // The user's EVEN sets one stop bit and marks the table changed.
    t.choose(RsTable::Param::Parity, 2);
    EXPECT_EQ(t.params(), (RsParameter{6, 2, 0, 0}));
    EXPECT_TRUE(t.changed);
    t.choose(RsTable::Param::Stop, 1);
    EXPECT_EQ(t.params(), (RsParameter{6, 0, 1, 0}));
    // Positions outside a list change nothing.
    t.changed = false;
    t.apply_stored(RsParameter{12, 5, 2, 2});
    EXPECT_EQ(t.params(), (RsParameter{6, 0, 1, 0}));
    t.choose(RsTable::Param::Baud, -1);
    EXPECT_EQ(t.params().baud, 6);

    // Through a file: EVEN with two stop bits loads as NONE and 2, unchanged.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("5_1.out"));
    std::vector<Port_Zeile> rows{Port_Zeile{}, row_of('a')};
    ASSERT_TRUE(RS_RSCDatei_speichern(path, {}, RsParameter{7, 2, 1, 1}, rows).ok());
    RsTable loaded(0, 10);
    ASSERT_TRUE(loaded.load(path).ok());
    EXPECT_EQ(loaded.params(), (RsParameter{7, 0, 1, 1}));
    EXPECT_FALSE(loaded.changed);
    EXPECT_EQ(loaded.caption, path);
}

TEST(RsTable, RowCommands)
{
    enum Cmd { Delete,
               Up,
               Down,
               Paste };
    struct Case {
        const char* before;
        Cmd cmd;
        int s;
        const char* after;
        RsTable::Move move; // Up and Down
    } cases[] = {
        {"ab.c", Delete, 2, "a..c", RsTable::Move::Nothing},
        {"ab.c", Delete, 5, "ab.c", RsTable::Move::Nothing}, // outside 1..N
        {"ab.c", Delete, 0, "ab.c", RsTable::Move::Nothing}, // no row selected yet
        {"a.bc.", Up, 3, "abc..", RsTable::Move::Moved},
        {"anb..", Up, 3, "ab...", RsTable::Move::Moved},   // a named row without data is overwritten
        {"ab.c.", Up, 2, "ab.c.", RsTable::Move::Refused}, // onto data: 397
        {"ab.c.", Up, 1, "ab.c.", RsTable::Move::Nothing},
        {"ab.c.", Down, 2, "a.b.c", RsTable::Move::Moved},
        {"ab.cd", Down, 2, "ab.cd", RsTable::Move::Refused}, // the last row's data would be lost
        {"ab.cn", Down, 1, ".ab.c", RsTable::Move::Moved},   // a named last row without data is not
        {"ab.c.", Down, 5, "ab.c.", RsTable::Move::Nothing}, // the grid's last row
        {"ab.c.", Down, 0, "ab.c.", RsTable::Move::Nothing},
        {"ab.c.", Paste, 3, "abxc.", RsTable::Move::Nothing},
        {"ab.c.", Paste, 6, "ab.c.", RsTable::Move::Nothing},
    };
    for (const Case& c : cases) {
        RsTable t = table_of(c.before);
        RsTable::Move m = RsTable::Move::Nothing;
        switch (c.cmd) {
        case Delete: EXPECT_EQ(t.delete_row(c.s), std::string(c.after) != c.before) << c.before; break;
        case Up: m = t.move_up(c.s); break;
        case Down: m = t.move_down(c.s); break;
        case Paste: t.paste(c.s, row_of('x')); break;
        }
        EXPECT_EQ(letters(t), c.after) << c.before << " cmd " << c.cmd << " s " << c.s;
        EXPECT_EQ(m, c.move) << c.before << " cmd " << c.cmd << " s " << c.s;
    }
    // Copy takes the whole record; an empty clipboard pastes nothing.
    RsTable t = table_of("ab.c");
    t.row(2).Verzoegerung = 12;
    EXPECT_EQ(t.copy(2), t.row(2));
    EXPECT_FALSE(t.copy(5));
    EXPECT_FALSE(t.paste(1, std::nullopt));
    EXPECT_EQ(t.send_bytes(2), QByteArray(2, 'b'));
    EXPECT_TRUE(t.send_bytes(3).isEmpty());
    EXPECT_TRUE(t.send_bytes(0).isEmpty());
}

TEST(RsTable, ExtensionStopsAtThePortLimit)
{
    struct Case {
        int limit, array_size, step;
        int rows, grid;        // at the start
        bool offer;            // after editing the grid's last row
        int added, rows_after; // one extension: grid rows added, table rows
    } cases[] = {
        {0, 10, 0, 10, 10, true, 5, 15}, // no limit: RSC_Prog_Tabplus 0 adds 5
        {0, 10, 3, 10, 10, true, 3, 13},
        {12, 10, 5, 12, 10, true, 2, 12},     // the table has the limit's rows already
        {8, 10, 5, 8, 8, false, 0, 8},        // at the limit already
        {100, 50, 5, 100, 50, true, 50, 100}, // the grid shows the table's rows
    };
    for (const Case& c : cases) {
        RsTable t(c.limit, c.array_size, c.step);
        EXPECT_EQ(t.last_row(), c.rows) << c.limit << "/" << c.array_size;
        EXPECT_EQ(t.grid_rows(), c.grid) << c.limit << "/" << c.array_size;
        EXPECT_EQ(t.offers_extension(t.grid_rows()), c.offer) << c.limit << "/" << c.array_size;
        EXPECT_EQ(t.RS_Tabelle_erweitern(t.extension_step()), c.added) << c.limit << "/" << c.array_size;
        EXPECT_EQ(t.last_row(), c.rows_after);
    }
    // A port file of 5 rows under a limit of 14 loads into 6 rows; extensions stop at 14.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("1_1.out"));
    std::vector<Port_Zeile> rows(6, row_of('a'));
    ASSERT_TRUE(RS_RSCDatei_speichern(path, {}, RsParameter{}, rows).ok());
    RsTable port(14, 10, 5);
    ASSERT_TRUE(port.load(path).ok());
    EXPECT_EQ(port.last_row(), 6);
    port.RS_Tabelle_erweitern(5);
    EXPECT_EQ(port.last_row(), 11);
    port.RS_Tabelle_erweitern(5);
    EXPECT_EQ(port.last_row(), 14);
    EXPECT_EQ(port.RS_Tabelle_erweitern(5), 0);
    EXPECT_EQ(port.last_row(), 14);

    // A port limit of 100 over 50 grid rows: the first redisplay shows all 100.
    RsTable t(100, 50);
    RsTableModel m(t);
    EXPECT_EQ(m.rowCount(), 50);
    t.row(70) = row_of('a');
    EXPECT_EQ(m.refresh(), 1);
    EXPECT_EQ(m.rowCount(), 100);
    EXPECT_TRUE(t.changed);
}

TEST(RsTable, GridTexts)
{
    RsTable t(0, 5);
    t.row(1) = row_of('a');
    t.row(1).Index_Gruppe = 3;
    t.row(1).Menge_Nr = 7;
    t.row(1).Verzoegerung = 25;
    t.row(1).Zeiterfassung = 2;
    t.row(2) = row_of('n');
    t.row(2).Index_Gruppe = 10;
    t.row(2).Zeiterfassung = 9;
    RsTableModel m(t);
    const auto cell = [&m](int r, int c) { return m.data(m.index_of(r, c)).toString(); };
    EXPECT_EQ(cell(1, 0), "1");
    EXPECT_EQ(cell(1, 1), QStringLiteral("A").leftJustified(30));
    EXPECT_EQ(cell(1, 2), "3 / 7");
    EXPECT_EQ(cell(1, 3), "Stop");
    EXPECT_EQ(cell(1, 4), " 25");
    EXPECT_EQ(cell(2, 2), ": / 0"); // group 10
    EXPECT_EQ(cell(2, 3), "");
    EXPECT_EQ(cell(3, 1), "");
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), "Gruppierung\nGruppe/Nr.");
}

TEST(RsTable, LoadingTakesThePortLimitAndReportsTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12_3.out"));
    std::vector<Port_Zeile> rows(41);
    for (int i = 1; i <= 40; ++i) rows[size_t(i)] = test::code_row(QStringLiteral("Code %1").arg(i), "x", 0, 0);
    ASSERT_TRUE(RS_RSCDatei_speichern(path, {QStringLiteral("Acme")}, RsParameter{}, rows).ok());

    RsTable port(32, 20);
    const Result<RscFileContent> res = port.load(path);
    ASSERT_TRUE(res.ok());
    EXPECT_EQ(port.last_row(), 32);
    EXPECT_EQ(port.row(32).name().trimmed(), "Code 32");
    EXPECT_EQ(res->dropped, 8);
    EXPECT_EQ(port.header.Hersteller, "Acme");

    RsTable free(0, 20);
    ASSERT_TRUE(free.load(path).ok());
    EXPECT_EQ(free.last_row(), 41);
    EXPECT_EQ(free.row(40).name().trimmed(), "Code 40");

    // Not an RSC file: nothing changes.
    const QString irc = dir.filePath(QStringLiteral("a.irc"));
    ASSERT_TRUE(IR_IRCDatei_speichern(irc, {}, QString(), rows).ok());
    free.row(1) = row_of('z');
    EXPECT_FALSE(free.load(irc).ok());
    EXPECT_EQ(letter_of(free.row(1)), 'z');
    EXPECT_EQ(free.caption, path);
}

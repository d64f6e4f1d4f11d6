/*
 * Exercises the FTP window from the inside out: first the pane model with its marks, sorting and
 * menu state, then the free functions for layout, settings and local files, and last the whole
 * window, partly against a local test server. The model tests fill a pane with set_rows, replay
 * clicks by row number and compare the marks that result. The window tests share a fixture holding
 * a program folder and a local folder, both set up before a window opens. Answers to dialogs and
 * message boxes are queued before the action that raises them, because that action does not return
 * until they are closed. Server commands end later, so the tests wait for them before looking at
 * panes or files.
 */
#include "common/language.h"
#include "common/ui/mouse_wheel.h"
#include "common/ui/prompt.h"
#include "transfer/ftp_local_browser.h"
#include "transfer/ftp_pane_model.h"
#include "transfer/ftp_window_setup.h"
#include "transfer/tests/ftp_window_support.h"
#include "transfer/ui/ftp_commands.h"
#include "transfer/ui/ftp_main_form.h"
#include "transfer/ui/ftp_pane_grid.h"
#include "transfer/ui/ftp_path_filename.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "testing/test_support.h"

using namespace kvl;
using namespace kvl::test;

namespace {

FtpPaneRow file_row(const QString& name, const QString& size = QStringLiteral("1  "))
{
    return pane_file_row(name, size);
}

// Builds a row that is not a file: the info text tells the model what it is. "{UP}" is the way to
// the parent, "#0#/" a drive and a plain path such as "/x/sub" a folder, whereas the file rows of
// these tests leave info empty.
FtpPaneRow info_row(const QString& name, const QString& info)
{
    FtpPaneRow r;
    r.name = name;
    r.date = r.size = r.type = QString();
    r.info = info;
    return r;
}

// Lists the names in the order shown. Rows count from 1, so the loop runs up to and including
// row_count().
QStringList names(const FtpPaneModel& m)
{
    QStringList out;
    for (int r = 1; r <= m.row_count(); ++r) out << m.row(r).name;
    return out;
}

// ---- marking ----

struct Click {
    // Counted from 1 like the model's rows; 0 stands for the header row.
    int row;
    bool ctrl = false;
    bool shift = false;
};

// One line of the marking table: the clicks are replayed in order on a fresh model, and `what` is
// printed when a check fails, so it has to tell the cases apart.
struct MarkCase {
    const char* what;
    bool with_up_and_folder; // rows 1 up, 2 drive, 3 folder, files from 4; else files 1..12
    std::vector<Click> clicks;
    std::vector<int> marked; // in list order
};

class FtpPaneMarking : public ::testing::TestWithParam<MarkCase> { };

TEST_P(FtpPaneMarking, ClicksGiveTheMarks)
{
    const MarkCase& c = GetParam();
    FtpPaneModel m;
    QList<FtpPaneRow> rows;
    if (c.with_up_and_folder) {
        // These three rows push the files down: f1.txt is then row 4 and a click on row 5 hits
        // f2.txt. Without them row and file number agree.
        rows << info_row(QStringLiteral(" .."), QStringLiteral("{UP}")) << info_row(QStringLiteral("/"), QStringLiteral("#0#/"))
             << info_row(QStringLiteral("[sub]"), QStringLiteral("/x/sub"));
    }
    for (int i = 1; i <= 12; ++i) rows << file_row(QStringLiteral("f%1.txt").arg(i));
    m.set_rows(rows);
    for (const Click& k : c.clicks) m.click(k.row, k.ctrl, k.shift);
    EXPECT_EQ(m.marked_rows(), QList<int>(c.marked.begin(), c.marked.end())) << c.what;
    // Asks about the rows one by one as well, so that is_marked() and the list from marked_rows()
    // cannot disagree, for unmarked rows too.
    for (int r = 1; r <= m.row_count(); ++r)
        EXPECT_EQ(m.is_marked(r), std::find(c.marked.begin(), c.marked.end(), r) != c.marked.end()) << c.what << " row " << r;
}

// Shift leaves a single range and drops marks outside it. With 3 and 8 marked, Shift on 5 lies
// below the first mark in number order, so 3 to 5 stay and 8 goes; with 8 and 10 marked, 5 comes
// before both and the range reaches to the last mark, 5 to 10. Ctrl with Shift on 6 first adds 6
// to 3, then fills 3 to 6. A marked folder excludes files: Ctrl and Shift on files leave it alone,
// and it takes a plain click to replace it.
INSTANTIATE_TEST_SUITE_P(
    FtpTable, FtpPaneMarking,
    ::testing::Values(
        MarkCase{"3, 8 + Shift 5", false, {{3}, {8, true}, {5, false, true}}, {3, 4, 5}},
        MarkCase{"8, 10 + Shift 5", false, {{8}, {10, true}, {5, false, true}}, {5, 6, 7, 8, 9, 10}},
        MarkCase{"2, 4 + Shift 6", false, {{2}, {4, true}, {6, false, true}}, {2, 3, 4, 5, 6}},
        MarkCase{"Shift on the only mark", false, {{4}, {4, false, true}}, {4}},
        MarkCase{"Shift with nothing marked marks the row alone", false, {{3, true}, {3, true}, {7, false, true}}, {7}},
        MarkCase{"Ctrl twice unmarks, a third time marks once", false, {{3}, {5, true}, {5, true}, {5, true}}, {3, 5}},
        MarkCase{"plain click replaces", false, {{3}, {5, true}, {9}}, {9}},
        MarkCase{"header row unmarks the pane", false, {{3}, {5, true}, {0}}, {}},
        MarkCase{"Ctrl on the header does nothing", false, {{3}, {0, true}}, {3}},
        MarkCase{"folder marked alone", true, {{5}, {3}}, {3}},
        MarkCase{"Ctrl and Shift on files leave a marked folder", true, {{3}, {6, true}, {8, false, true}}, {3}},
        MarkCase{"a plain click after a folder marks the file", true, {{3}, {6}}, {6}},
        MarkCase{"up and drive rows change nothing", true, {{5}, {1}, {2}}, {5}},
        MarkCase{"Ctrl and Shift: toggle, then the range", false, {{3}, {6, true, true}}, {3, 4, 5, 6}}));

TEST(FtpPaneModelTest, AllAndClearedEntries)
{
    FtpPaneModel m;
    m.set_rows({info_row(QStringLiteral(" .."), QStringLiteral("{UP}")), info_row(QStringLiteral("[a]"), QStringLiteral("/a")),
                file_row(QStringLiteral("x")), file_row(QStringLiteral("y"))});
    // Rows 1 and 2 are the way up and a folder, so marking all files has to start at row 3.
    m.mark_all_files();
    EXPECT_EQ(m.marked_rows(), (QList<int>{3, 4}));
    m.clear_entry(3); // an upload sent row 3
    // The entry turns into 0 but keeps its place, so the list still has two entries while
    // Markkontrolle() counts one. Code that walks mark_list() must skip the zeros.
    EXPECT_EQ(m.mark_list(), (QList<int>{0, 4}));
    EXPECT_EQ(m.Markkontrolle(), 1);
    EXPECT_FALSE(m.Markpfadkontrolle());
    // A plain click on the folder replaces the file mark, which turns the folder check from false
    // to true.
    m.click(2, false, false);
    EXPECT_TRUE(m.Markpfadkontrolle());
    m.leeren();
    // An emptied pane still has one blank row, so row(1) can be read and a row count of 1 does not
    // prove that there is a file.
    EXPECT_EQ(m.row_count(), 1);
    EXPECT_EQ(m.row(1).kind(), FtpRowKind::File); // the blank row counts as a file row
    EXPECT_TRUE(m.marked_rows().isEmpty());
}

// ---- sorting ----

TEST(FtpPaneSorting, SizeTwiceThenNameKeepsTheRowsAboveTheFiles)
{
    FtpPaneModel m;
    m.set_rows({info_row(QStringLiteral(" .."), QStringLiteral("{UP}")), info_row(QStringLiteral("[z]"), QStringLiteral("/z")),
                file_row(QStringLiteral("b.txt"), QStringLiteral("300  ")), file_row(QStringLiteral("C.txt"), QStringLiteral("20  ")),
                file_row(QStringLiteral("a.txt"), QStringLiteral("1000  "))});
    // Gives the first sort a mark to remove; the later steps start with nothing marked.
    m.click(3, false, false);
    // The same variable goes into each sort call. A column sorted for the second time in a row
    // turns to descending, and a change of column starts ascending again, so the steps below
    // depend on their order.
    int sort_column = 0;
    struct Step {
        int column;
        FtpSortOrder order;
        QStringList names;
    };
    // Sizes compare as numbers: 20, 300, 1000 gives C, b, a, whereas as text "1000" would come
    // first. Names ignore case, since by character code "C.txt" would stand before "a.txt". The up
    // row and the folder keep their places in both directions.
    const Step steps[] = {
        {3, FtpSortOrder::SizeAscending, {" ..", "[z]", "C.txt", "b.txt", "a.txt"}},
        {3, FtpSortOrder::SizeDescending, {" ..", "[z]", "a.txt", "b.txt", "C.txt"}},
        {1, FtpSortOrder::TextAscending, {" ..", "[z]", "a.txt", "b.txt", "C.txt"}},
        {1, FtpSortOrder::TextDescending, {" ..", "[z]", "C.txt", "b.txt", "a.txt"}},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(m.sort(s.column, sort_column));
        EXPECT_EQ(m.sort_order(), s.order);
        EXPECT_EQ(names(m), s.names);
        EXPECT_TRUE(m.marked_rows().isEmpty()); // sorting unmarks
    }
    EXPECT_FALSE(m.sort(4, sort_column)); // the info column does not sort

    // With no file rows there is nothing to sort, and the call reports that with false.
    FtpPaneModel folders_only;
    folders_only.set_rows({info_row(QStringLiteral(" .."), QStringLiteral("{UP}")), info_row(QStringLiteral("[a]"), QStringLiteral("/a"))});
    EXPECT_FALSE(folders_only.sort(1, sort_column));
}

// ---- menus ----

TEST(FtpPaneMenu, EnablingCaptionsAndContextNames)
{
    FtpPaneModel m;
    m.set_rows({info_row(QStringLiteral(" .."), QStringLiteral("{UP}")), info_row(QStringLiteral("[data]"), QStringLiteral("/x/data")),
                file_row(QStringLiteral("a.txt")), file_row(QStringLiteral("b.txt"))});
    struct Case {
        const char* what;
        std::vector<Click> clicks;
        bool copy_list_empty;
        bool del_dir, rename_dir, rename_file, del_files, copy, paste;
    };
    // The flags follow the order of the fields above. Renaming needs exactly one file, so two
    // marked files allow deleting and copying but no rename; a folder allows its own two entries
    // and none for files. Paste depends on the copy list and is on in the second case although
    // nothing is marked.
    const Case cases[] = {
        {"nothing marked", {}, true, false, false, false, false, false, false},
        {"nothing marked, copy list filled", {}, false, false, false, false, false, false, true},
        {"two files", {{3}, {4, true}}, true, false, false, false, true, true, false},
        {"one file", {{4}}, true, false, false, true, true, true, false},
        {"one folder", {{2}}, true, true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The cases share one model, so marks left from the case before would otherwise count as
        // part of the next one.
        m.unmarkieren();
        for (const Click& k : c.clicks) m.click(k.row, k.ctrl, k.shift);
        // The first argument chooses the pane: true for the local menu, false for the server menu
        // further down.
        const FtpMenuState s = m.menu_state(true, c.copy_list_empty);
        EXPECT_EQ(s.del_dir, c.del_dir) << c.what;
        EXPECT_EQ(s.rename_dir, c.rename_dir) << c.what;
        EXPECT_EQ(s.rename_file, c.rename_file) << c.what;
        EXPECT_EQ(s.del_files, c.del_files) << c.what;
        EXPECT_EQ(s.copy, c.copy) << c.what;
        EXPECT_EQ(s.paste, c.paste) << c.what;
    }
    m.unmarkieren();
    m.click(2, false, false);
    FtpMenuState folder = m.menu_state(false, true);
    // The folder comes back twice: with its brackets, as the row shows it, and without them, as
    // the bare name. value_or turns an absent name into an empty text, so the comparison fails
    // instead of an exception ending the test.
    EXPECT_EQ(folder.context_folder.value_or(QString()), QStringLiteral("[data]"));
    EXPECT_EQ(folder.context_name.value_or(QString()), QStringLiteral("data"));
    EXPECT_EQ(folder.rename_dir_caption, QStringLiteral("Verzeichnis: [data] umbenennen..."));
    EXPECT_EQ(folder.del_dir_caption, QStringLiteral("Verzeichnis: [data] Löschen ?"));
    EXPECT_FALSE(folder.copy); // the server menu has no copy
    // Has to be a plain click: Ctrl on a file would leave the folder marked, as the marking table
    // shows.
    m.click(3, false, false);
    m.click(4, true, false);
    const FtpMenuState files = m.menu_state(false, true);
    EXPECT_EQ(files.context_name.value_or(QString()), QStringLiteral("b.txt")); // the last marked
    EXPECT_EQ(files.rename_file_caption, QStringLiteral("Datei: b.txt umbenennen..."));
    EXPECT_FALSE(files.context_folder.has_value());
}

// ---- set-up rules and layout arithmetic ----

TEST(FtpWindowRules, SplitArithmetic)
{
    struct Drag {
        int outer, inner, start, expected;
    };
    // Going from start 10 to inner 16 moves the outer value from 48 to 50. An inner value below
    // the start leaves it alone, results stop at 88 even when the inner value has not moved (90
    // becomes 88), and an outer value of 0 stays 0.
    for (const Drag& d : {Drag{48, 16, 10, 50}, Drag{86, 20, 5, 88}, Drag{48, 5, 10, 48}, Drag{90, 10, 10, 88},
                          Drag{0, 16, 10, 0}, Drag{48, 0, 0, 48}})
        EXPECT_EQ(ftp_outer_after_inner_drag(d.outer, d.inner, d.start), d.expected)
            << d.outer << " " << d.inner << " " << d.start;
    // 10 is the smallest value kept; below it the split falls back to 48.
    EXPECT_EQ(ftp_outer_split(9), 48);
    EXPECT_EQ(ftp_outer_split(10), 10);
    EXPECT_EQ(ftp_outer_split(0), 48);
    EXPECT_EQ(ftp_inner_split(0), -1); // a hidden splitter has no width
    EXPECT_EQ(ftp_inner_split(6800), 10);
    EXPECT_EQ(ftp_formatted_columns(3240), (std::array<int, 6>{240, 1000, 1000, 600, 0, 500}));
    const std::array<int, 6> fitted = ftp_fitted_columns({240, 895, 895, 495, 0, 500}, 10600);
    EXPECT_EQ(fitted[1], 3800); // (895 + 105) / 2600 = 38 % of 10000
    // Worked out like column 1: (495 + 105) / 2600 is 23 % in whole percent, and 23 % of 10000 is
    // 2300. The last column keeps its 500 whatever the width.
    EXPECT_EQ(fitted[3], 2300);
    EXPECT_EQ(fitted[5], 500);
}

TEST(FtpWindowRules, LoadRules)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("prog"));
    QDir().mkpath(program);
    // One trailing separator of either kind is dropped. A folder that does not exist, or a blank
    // text, gives the program folder instead.
    EXPECT_EQ(ftp_start_folder(dir.path() + QStringLiteral("\\"), program), dir.path());
    EXPECT_EQ(ftp_start_folder(dir.path() + QStringLiteral("/"), program), dir.path());
    EXPECT_EQ(ftp_start_folder(dir.filePath(QStringLiteral("missing")), program), program);
    EXPECT_EQ(ftp_start_folder(QStringLiteral("  "), program), program);
    // Zero counts as not set and becomes one; other values such as 0.6 pass through.
    EXPECT_EQ(ftp_end_delay(0), 1.0);
    EXPECT_FLOAT_EQ(ftp_end_delay(0.6f), 0.6f);
    EXPECT_EQ(ftp_port_text(QStringLiteral("2a1")), QStringLiteral("21"));
    // The first character stands for the drives, the second for the folders. Blanks mean the
    // default, folders without drives; "10" is the reverse.
    EXPECT_EQ(ftp_view_options(QStringLiteral("  ")), (std::array<bool, 2>{false, true}));
    EXPECT_EQ(ftp_view_options(QStringLiteral("10")), (std::array<bool, 2>{true, false}));
    // The device number begins the pattern in both cases; the third argument decides between one
    // fixed file and all files with that prefix.
    EXPECT_EQ(ftp_studio_members(12, QStringLiteral(" 10.0.0.2 "), QStringLiteral("KVLEIB1"), {}, dir.path()).FTP_File_Pattern,
              QStringLiteral("12_1.out"));
    EXPECT_EQ(ftp_studio_members(12, {}, QStringLiteral("KVLC1"), {}, dir.path()).FTP_File_Pattern, QStringLiteral("12_*"));
}

TEST(FtpWindowRules, StandaloneSettingsKeepNoPassword)
{
    QTemporaryDir dir;
    const QString ini = ftp_standalone_ini(dir.path());
    // The INI starts out with a password so that the write further down has something to remove;
    // checking a fresh file would not show that an old entry disappears.
    ASSERT_TRUE(write_file_bytes(ini, "[IP]\r\nIP_addr=10.1.1.1\r\nName=anna\r\nPass=old-secret\r\n[LOCAL]\r\nOptions=10\r\n"));
    FtpWindowMembers m;
    QString user = QStringLiteral("zuq");
    // The user name passed in is a default which the Name key replaces. Keys that are absent, such
    // as the port, change nothing.
    FTP_Initial(ini, m, user);
    EXPECT_EQ(m.FTP_Remote_IP, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(user, QStringLiteral("anna"));
    EXPECT_EQ(m.FTP_ViewLwPath_Opt, QStringLiteral("10"));
    EXPECT_TRUE(m.FTP_Remote_PORT.isEmpty()); // a missing key leaves the member
    FtpStandaloneSettings s;
    // The blanks around the host must not reach the INI: the check below looks for the address
    // directly after the equals sign.
    s.host = QStringLiteral(" 10.1.1.2 ");
    s.port = QStringLiteral("2121");
    s.user = QStringLiteral("anna");
    s.local_folder = dir.path();
    s.drives_shown = true;
    s.folders_shown = false;
    ASSERT_TRUE(FTP_Shuttdown(ini, s));
    const QByteArray written = read_file_bytes(ini);
    EXPECT_FALSE(written.contains("old-secret"));
    EXPECT_TRUE(written.contains("IP_addr=10.1.1.2"));
    EXPECT_TRUE(written.contains("Options=10"));
}

// ---- local file operations ----

// A name beginning with a backslash is a name of its own: pasted, it neither loses the backslash
// nor replaces the file named without it; renamed or deleted, it is the one that goes.
TEST(FtpGuardsLocalFiles, PasteKeepsANameBeginningWithABackslash)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    const QString dst = dir.filePath(QStringLiteral("dst"));
    QDir().mkpath(src);
    QDir().mkpath(dst);
    // The slash is the separator and the backslash belongs to the name, which holds on systems
    // where a backslash is an ordinary character in file names. Both names differ by that one
    // character, so any code that strips it would hit the other file.
    ASSERT_TRUE(write_file_bytes(src + QStringLiteral("/\\Seite.TXT"), "received"));
    ASSERT_TRUE(write_file_bytes(dst + QStringLiteral("/Seite.TXT"), "kept"));
    EXPECT_EQ(ftp_paste_files({src + QStringLiteral("/\\Seite.TXT")}, dst), 1);
    EXPECT_EQ(read_file_bytes(dst + QStringLiteral("/Seite.TXT")), QByteArray("kept"));
    EXPECT_EQ(read_file_bytes(dst + QStringLiteral("/\\Seite.TXT")), QByteArray("received"));
    // Renamed and deleted by its listed name: the file named without the backslash stays.
    EXPECT_EQ(ftp_rename_entry(dst, QStringLiteral("\\Seite.TXT"), QStringLiteral("Neu.TXT")), FtpRenameResult::Renamed);
    EXPECT_EQ(read_file_bytes(dst + QStringLiteral("/Neu.TXT")), QByteArray("received"));
    // The rename above used up the file with the backslash, so it is made again for the delete.
    ASSERT_TRUE(write_file_bytes(dst + QStringLiteral("/\\Seite.TXT"), "received"));
    EXPECT_EQ(ftp_delete_files(dst, {QStringLiteral("\\Seite.TXT")}), 1);
    EXPECT_FALSE(QFileInfo::exists(dst + QStringLiteral("/\\Seite.TXT")));
    EXPECT_EQ(read_file_bytes(dst + QStringLiteral("/Seite.TXT")), QByteArray("kept"));
}

TEST(FtpLocalFiles, PasteComparesCanonicalPathsAndReplacesTargets)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    const QString link = dir.filePath(QStringLiteral("link"));
    const QString dst = dir.filePath(QStringLiteral("dst"));
    QDir().mkpath(src);
    QDir().mkpath(dst);
    ASSERT_TRUE(QFile::link(src, link));
    ASSERT_TRUE(write_file_bytes(src + QStringLiteral("/a.txt"), "a"));
    // Longer than the file that replaces it, so a paste that wrote over the start without cutting
    // the rest would leave "alder and longer" and be noticed.
    ASSERT_TRUE(write_file_bytes(dst + QStringLiteral("/a.txt"), "older and longer"));
    // The second path does not exist. It is passed over without ending the paste and is not
    // counted, which is why the paste into dst returns 1 and not 2.
    const QStringList copy_list{src + QStringLiteral("/a.txt"), src + QStringLiteral("/missing.txt")};
    // The same folder through a link: the file is not copied onto itself.
    EXPECT_EQ(ftp_paste_files(copy_list, link), 0);
    EXPECT_EQ(read_file_bytes(src + QStringLiteral("/a.txt")), QByteArray("a"));
    EXPECT_EQ(ftp_paste_files(copy_list, dst), 1);
    EXPECT_EQ(read_file_bytes(dst + QStringLiteral("/a.txt")), QByteArray("a"));
    // Names that are no plain file are skipped.
    EXPECT_EQ(ftp_delete_files(dir.path(), {QStringLiteral("src"), QStringLiteral(" "), QStringLiteral("link")}), 0);
    EXPECT_TRUE(QFileInfo(src).isDir());
    // The same name and a blank name both count as no change, so neither is reported as a failure.
    // The order matters from here on: after the successful rename a.txt no longer exists in dst.
    EXPECT_EQ(ftp_rename_entry(dst, QStringLiteral("a.txt"), QStringLiteral("a.txt")), FtpRenameResult::Unchanged);
    EXPECT_EQ(ftp_rename_entry(dst, QStringLiteral("a.txt"), QStringLiteral("  ")), FtpRenameResult::Unchanged);
    EXPECT_EQ(ftp_rename_entry(dst, QStringLiteral("a.txt"), QStringLiteral("b.txt")), FtpRenameResult::Renamed);
    EXPECT_EQ(ftp_rename_entry(dst, QStringLiteral("gone.txt"), QStringLiteral("c.txt")), FtpRenameResult::Failed);
}

TEST(FtpGuards, LocalRenameOntoADanglingLinkIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(write_file_bytes(dir.filePath(QStringLiteral("a.txt")), "a"));
    // A link to nothing: the rename call of the system would replace it.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("b.txt"))));
    // QFileInfo::exists follows a link and reports false when its target is gone, so a test for a
    // free name by that call alone would let the rename through. The refusal must leave both the
    // link and the source as they were.
    EXPECT_EQ(ftp_rename_entry(dir.path(), QStringLiteral("a.txt"), QStringLiteral("b.txt")), FtpRenameResult::Failed);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("b.txt"))).isSymLink());
    EXPECT_EQ(read_file_bytes(dir.filePath(QStringLiteral("a.txt"))), QByteArray("a"));
}

// The columns are sized for the longest text without its blanks: a size ends in two, a cell may
// be padded or indented; the blanks around a text never make it the longest.
TEST(FtpGuards, LongestTextIsMeasuredWithoutTheBlanksAroundIt)
{
    // Padding is what could mislead here: "      ab" has eight characters but only two that count,
    // so "abc" wins. On equal length the first text stays, HTM before MAC, and the result comes
    // back without its blanks, "12345" for "12345  ".
    const struct {
        int column;
        QStringList cells;
        QString longest;
    } cases[] = {
        {1, {QStringLiteral("      ab"), QStringLiteral("abc"), QStringLiteral("x     ")}, QStringLiteral("abc")},
        {2, {QStringLiteral("2024-01-01/10:00"), QStringLiteral(" 1.1.24                ")}, QStringLiteral("2024-01-01/10:00")},
        {3, {QStringLiteral("1234  "), QStringLiteral("12345  "), QStringLiteral("7          ")}, QStringLiteral("12345")},
        {5, {QStringLiteral("HTM"), QStringLiteral("X     "), QStringLiteral("  MAC")}, QStringLiteral("HTM")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        QList<FtpPaneRow> rows;
        for (const QString& cell : c.cells) {
            FtpPaneRow r;
            r.icon = FileIcon::Other;
            // An empty info makes it a file row; the other columns stay unset, so the column under
            // test is the one with text.
            r.info = QString();
            (c.column == 1 ? r.name : c.column == 2 ? r.date : c.column == 3 ? r.size : r.type) = cell;
            rows.append(r);
        }
        FtpPaneModel m;
        m.set_rows(rows);
        EXPECT_EQ(m.longest_text(c.column), c.longest);
    }
}

// ---- the window ----

class FtpWindowTest : public ::testing::Test {
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so no window opens over
    // folders that could not be made.
    void SetUp() override
    {
        ASSERT_TRUE(program.ok());
        ASSERT_TRUE(local.isValid());
    }

    // A window over `folder` with the studio's members for device 12.
    std::unique_ptr<FTP_MainForm> open(const QString& folder, const QString& reference = QStringLiteral("2024-01-01/10:00"),
                                       quint16 port = 21, const QString& pattern = QStringLiteral("12_*"))
    {
        auto form = std::make_unique<FTP_MainForm>(nullptr, QList<FtpDrive>{{QStringLiteral("/"), QStringLiteral("/")}});
        FtpWindowMembers m = ftp_studio_members(12, QStringLiteral("127.0.0.1"), QStringLiteral("KVLC1"), reference, folder);
        m.FTP_Remote_PORT = QString::number(port);
        m.FTP_File_Pattern = pattern;
        m.program_folder = program.path();
        m.studio_ini = program.ini_file();
        // Assigns the base part of the window alone, so its widgets are untouched. It has to come
        // before show(), because the window fills its fields and panes from these members.
        static_cast<FtpWindowMembers&>(*form) = m;
        form->show();
        return form;
    }

    // Checks with EXPECT because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value. Without a valid `modified` the file keeps the time of writing.
    QString make_file(const QString& folder, const QString& name, const QByteArray& bytes, const QDateTime& modified = {})
    {
        const QString path = QDir(folder).filePath(name);
        EXPECT_TRUE(write_file_bytes(path, bytes));
        if (modified.isValid()) {
            QFile f(path);
            // ReadWrite opens the file without emptying it, and the time is set after the bytes
            // are written, since writing would change it again.
            EXPECT_TRUE(f.open(QIODevice::ReadWrite));
            EXPECT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        return path;
    }

    // Counts folder rows by kind and not by brackets in the name, because a file may be called
    // "[full]" too.
    static int folder_rows(FTP_MainForm& form)
    {
        int n = 0;
        for (int r = 1; r <= form.pane(1).row_count(); ++r) n += form.pane(1).row(r).kind() == FtpRowKind::Folder;
        return n;
    }

    static int row_of(FTP_MainForm& form, int pane, const QString& name) { return pane_row_of(form, pane, name); }
    // A failed wait ends the helper but not the test that called it, so the checks after a run
    // still execute and may fail as a consequence.
    static void run(FTP_MainForm& form, const std::function<void()>& command) { run_window_command(form, command); }

    ProgramFolder program;
    QTemporaryDir local;
};

TEST_F(FtpWindowTest, LoadsTheMembers)
{
    // Must be written before the window opens, which reads it while loading; the 7 seconds appear
    // below as 7000 ms.
    program.set_ini(QStringLiteral("FTP_OPTIONS"), QStringLiteral("TimeLimit"), QStringLiteral("7"));
    auto form = open(local.path() + QStringLiteral("\\"), QString());
    EXPECT_EQ(form->local_folder(), local.path()); // the trailing "\" dropped
    EXPECT_EQ(form->rhost()->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(form->txtUname()->text(), QStringLiteral("zuq"));
    EXPECT_EQ(form->txtPass()->text(), QStringLiteral("zuq"));
    EXPECT_FALSE(form->Smart_Marker()->isEnabled()); // empty reference
    EXPECT_TRUE(form->KVL_Opt_check()->isChecked());
    // Compared with the float widened to double, about 0.60000002. The literal 0.6 is a different
    // double, too far away for EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(form->transfer_end_delay(), double(0.6f));
    EXPECT_EQ(form->commands().session().idle_limit_ms(), 7000);
    EXPECT_TRUE(form->View_Paths()->isChecked()); // "01" was replaced by blanks: folders, no drives
    EXPECT_FALSE(form->View_Drives()->isChecked());
    EXPECT_EQ(form->ComboBox(2)->currentText(), QStringLiteral("/"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral(" File Transfer Protokoll"));
    EXPECT_TRUE(form->txtCommand()->toPlainText().contains(QStringLiteral("ok... ready.")));
    EXPECT_EQ(form->outer_split(), 48);
    EXPECT_FALSE(form->SplitPanel(2)->isVisible()); // offline

    // Text set by the program goes through the same filter as the port rule: letters drop out and
    // the digits close up.
    form->Port()->setText(QStringLiteral("2a1"));
    EXPECT_EQ(form->Port()->text(), QStringLiteral("21"));

    auto missing = open(local.filePath(QStringLiteral("missing")), QStringLiteral("2024-01-01/10:00"));
    EXPECT_EQ(missing->local_folder(), QDir::cleanPath(program.path()));
    EXPECT_TRUE(missing->Smart_Marker()->isEnabled());

    // Nearly bare members show the fallbacks at work in the window: an end delay that is not set
    // becomes 1.0 and a split of 9, below the limit of 10, becomes 48.
    FtpWindowMembers zero;
    zero.FTP_KVLinitial_Mode = -1;
    zero.program_folder = program.path();
    zero.studio_ini = program.ini_file();
    zero.FTP_Splitt_Value = 9;
    FTP_MainForm plain(nullptr, {{QStringLiteral("/"), QStringLiteral("/")}});
    static_cast<FtpWindowMembers&>(plain) = zero;
    plain.show();
    EXPECT_DOUBLE_EQ(plain.transfer_end_delay(), 1.0);
    EXPECT_EQ(plain.outer_split(), 48);
    EXPECT_FALSE(plain.KVL_Opt_check()->isVisible());
}

TEST_F(FtpWindowTest, LanguageTextsAndWheel)
{
    // Number 573 is left out on purpose of the check on cmdDisconnect() below, which needs a
    // caption without a translation.
    const QString language = program.write_language_file(
        {{572, QStringLiteral("Connect")}, {966, QStringLiteral("Local computer")}, {970, QStringLiteral("Remove folder")}, {934, QStringLiteral("Input")}});
    ASSERT_TRUE(Sprachdatei_oeffnen(language));
    {
        auto form = open(local.path());
        EXPECT_EQ(form->cmdConnect()->text(), QStringLiteral("Connect"));
        EXPECT_EQ(form->DriveTop_Label(1)->text(), QStringLiteral("Local computer"));
        EXPECT_EQ(form->local_action(FTP_MainForm::MenuEntry::DelDir)->text(), QStringLiteral("Remove folder"));
        EXPECT_EQ(form->cmdDisconnect()->text(), QStringLiteral("Trennen")); // no text 573: the design text stays
        EXPECT_EQ(form->name_dialog()->windowTitle(), QStringLiteral("Input"));
        EXPECT_TRUE(MouseWheel_aktiv());
        form->close();
        EXPECT_FALSE(MouseWheel_aktiv());
    }
    // The window reads its texts from the language file opened above without being handed it, so
    // it is closed again here, after the window has gone, to keep these texts out of later tests.
    Sprachdatei_schliessen();
}

TEST_F(FtpWindowTest, NameDialogCancelAfterOkGivesNothing)
{
    // One dialog serves both calls, because the point is what remains of the first: cancelling
    // must not give back the accepted "new" again.
    FTP_PathFilename dialog;
    dialog.FTP_PathName_Preview = QStringLiteral("old");
    on_next_modal<FTP_PathFilename>([](FTP_PathFilename* d) {
        EXPECT_EQ(d->Pfadeingabe()->text(), QStringLiteral("old"));
        d->Pfadeingabe()->setText(QStringLiteral("  new  "));
        d->OKButton()->click();
    });
    // The blanks typed around the name are cut off, so callers get "new" and can take an empty
    // result as a cancel.
    EXPECT_EQ(dialog.ask(), QStringLiteral("new"));
    on_next_modal<FTP_PathFilename>([](FTP_PathFilename* d) { d->CancelButton()->click(); });
    EXPECT_EQ(dialog.ask(), QString());
}

TEST_F(FtpWindowTest, LayoutFollowsTheSplitters)
{
    auto form = open(local.path());
    form->resize(900, 700);
    // Lets the resize take effect before the split is set and measured; the tolerance of 1 below
    // covers rounding between pixels and percent.
    QApplication::processEvents();
    form->set_outer_split(70);
    EXPECT_NEAR(form->outer_split(), 70, 1);
    form->Image1_Click();
    EXPECT_NEAR(form->outer_split(), 48, 1);
    // The window's columns fill the local pane without a horizontal scroll bar.
    FtpPaneGrid* grid = form->LWPathFileBox(1);
    int sum = 0;
    // Adds up all six columns. The sum may not exceed the viewport, or a scroll bar would be
    // needed, and must leave fewer than 20 pixels unused.
    for (int c = 0; c < 6; ++c) sum += grid->columnWidth(c);
    EXPECT_LE(sum, grid->viewport()->width());
    EXPECT_GT(sum, grid->viewport()->width() - 20);
}

TEST_F(FtpWindowTest, LocalOperations)
{
    const QString src = local.filePath(QStringLiteral("src"));
    const QString dst = local.filePath(QStringLiteral("dst"));
    QDir().mkpath(src + QStringLiteral("/full"));
    QDir().mkpath(dst);
    // Lies years back, so a pasted file that simply got the current time cannot pass for one that
    // kept its date.
    const QDateTime old(QDate(2020, 5, 6), QTime(7, 8));
    make_file(src, QStringLiteral("a.txt"), "new a", old);
    make_file(src, QStringLiteral("b.txt"), "b");
    make_file(src, QStringLiteral("[full]"), "a file named like the folder row");
    make_file(src + QStringLiteral("/full"), QStringLiteral("inner.txt"), "x");
    make_file(dst, QStringLiteral("a.txt"), "old a, longer than the new one");

    auto form = open(src, {}, 21, QString());
    auto script = std::make_shared<ScriptedResponder>();
    ScopedResponder responder(script);
    // Each refill of the local pane resets the model's rows, so counting this signal shows whether
    // an operation reloaded the pane.
    QSignalSpy refills(&form->pane(1), &FtpPaneModel::rows_reset);

    // Copy two files, paste into their own folder: nothing changes.
    form->click_pane(1, row_of(*form, 1, QStringLiteral("b.txt")));
    form->click_pane(1, row_of(*form, 1, QStringLiteral("a.txt")), true);
    form->local_copy();
    EXPECT_EQ(form->LWPathFileBox_CopyList(), (QStringList{src + QStringLiteral("/b.txt"), src + QStringLiteral("/a.txt")}));
    form->local_paste();
    EXPECT_EQ(read_file_bytes(src + QStringLiteral("/a.txt")), QByteArray("new a"));
    // a.txt, b.txt and the file "[full]": no additional copies have appeared.
    EXPECT_EQ(QDir(src).entryList(QDir::Files).size(), 3);

    // Elsewhere the paste overwrites and keeps the date.
    form->local_up();
    form->double_click_pane(1, row_of(*form, 1, QStringLiteral("[dst]")));
    ASSERT_EQ(form->local_folder(), dst);
    // The copy list holds full paths, so it survives the change of folder and can be pasted a
    // second time.
    form->local_paste();
    EXPECT_EQ(read_file_bytes(dst + QStringLiteral("/a.txt")), QByteArray("new a"));
    EXPECT_EQ(QFileInfo(dst + QStringLiteral("/a.txt")).lastModified(), old);
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("/b.txt")));
    EXPECT_EQ(row_of(*form, 1, QStringLiteral("b.txt")) > 0, true);

    // Back in src: a folder that still holds a file stays, with the message and no refill.
    form->local_up();
    form->double_click_pane(1, row_of(*form, 1, QStringLiteral("[src]")));
    // Both a folder row and a file are called "[full]". The search returns the first match, which
    // is the folder, as folder rows stand above the files; the menu state checked next confirms
    // it.
    form->click_pane(1, row_of(*form, 1, QStringLiteral("[full]")));
    EXPECT_TRUE(form->prepare_menu(1).del_dir);
    form->restore_menu_captions();
    script->expect_question(QStringLiteral("Verzeichnis: [full] wirklich löschen ?"), QMessageBox::Yes)
        .expect_message(QStringLiteral("nicht leer"));
    // Moving between the folders has refilled the pane already, so the count starts again from
    // here to cover the delete alone.
    refills.clear();
    form->local_action(FTP_MainForm::MenuEntry::DelDir)->trigger();
    EXPECT_TRUE(QFileInfo(src + QStringLiteral("/full")).isDir());
    EXPECT_EQ(refills.count(), 0);

    // The Delete key with the folder row marked touches no file called "[full]".
    script->expect_question(QStringLiteral("markierte Datei(en) löschen ?"), QMessageBox::Yes);
    form->LWPathFileBox(1)->setFocus();
    QTest::keyClick(form->LWPathFileBox(1), Qt::Key_Delete);
    EXPECT_TRUE(QFileInfo(src + QStringLiteral("/[full]")).isFile());
    EXPECT_TRUE(QFileInfo(src + QStringLiteral("/full")).isDir());
    // The first Delete has removed the mark from the folder row, so this one finds nothing marked
    // and gives the message instead of the question.
    script->expect_message(QStringLiteral("keine Datei markiert"));
    QTest::keyClick(form->LWPathFileBox(1), Qt::Key_Delete);

    // Renaming to the same name changes nothing and does not refill.
    form->click_pane(1, row_of(*form, 1, QStringLiteral("a.txt")));
    form->prepare_menu(1);
    refills.clear();
    on_next_modal<FTP_PathFilename>([](FTP_PathFilename* d) {
        EXPECT_EQ(d->Pfadeingabe()->text(), QStringLiteral("a.txt"));
        d->OKButton()->click();
    });
    form->local_action(FTP_MainForm::MenuEntry::Rename)->trigger();
    EXPECT_EQ(refills.count(), 0);
    // Renaming onto another file is refused, the other file kept.
    on_next_modal<FTP_PathFilename>([](FTP_PathFilename* d) {
        d->Pfadeingabe()->setText(QStringLiteral("b.txt"));
        d->OKButton()->click();
    });
    // The message comes up while local_rename_file() is still running, so it must be queued before
    // the call, like the dialog answer above.
    script->expect_message(QStringLiteral("Funktion abgebrochen!"));
    form->local_rename_file();
    EXPECT_EQ(read_file_bytes(src + QStringLiteral("/b.txt")), QByteArray("b"));

    // A new folder cancelled: nothing made, no message, the pane refilled.
    refills.clear();
    on_next_modal<FTP_PathFilename>([](FTP_PathFilename* d) { d->CancelButton()->click(); });
    form->local_new_folder();
    // The folder "full" from the start is the one that remains.
    EXPECT_EQ(QDir(src).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_GE(refills.count(), 1);

    // Folder rows off and on.
    QAction* paths = form->local_action(FTP_MainForm::MenuEntry::showPaths);
    EXPECT_TRUE(paths->isChecked());
    paths->trigger();
    EXPECT_EQ(folder_rows(*form), 0);
    EXPECT_FALSE(paths->isChecked());
    paths->trigger();
    EXPECT_EQ(folder_rows(*form), 1);
    EXPECT_TRUE(paths->isChecked());
    // Fails if an expected question or message never came, which the checks on files alone would
    // not show.
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

TEST_F(FtpWindowTest, DriveRowsAndAVolumeThatCannotBeRead)
{
    FTP_MainForm form(nullptr, {{QStringLiteral("/"), QStringLiteral("/")}, {QStringLiteral("/no/such/volume"), QStringLiteral("/no/such/volume")}});
    FtpWindowMembers m = ftp_studio_members(12, {}, {}, {}, local.path());
    m.program_folder = program.path();
    m.studio_ini = program.ini_file();
    static_cast<FtpWindowMembers&>(form) = m;
    form.show();
    // Drives are hidden by default, so they are switched on before their rows can be searched.
    form.local_action(FTP_MainForm::MenuEntry::showDrives)->trigger();
    const int bad = row_of(form, 1, QStringLiteral("/no/such/volume"));
    ASSERT_GT(bad, 0);
    // The number between the signs is the place in the drive list given to the window, counted
    // from 0: this is the second entry, and the one above it carries "#0#".
    EXPECT_EQ(form.pane(1).row(bad).info, QStringLiteral("#1#/no/such/volume"));
    EXPECT_EQ(form.pane(1).row(bad - 1).info, QStringLiteral("#0#/"));
    form.click_pane(1, bad);
    EXPECT_TRUE(form.pane(1).marked_rows().isEmpty()); // drive rows are never marked
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Zugriffsfehler bei gewähltem Laufwerk !"));
    ScopedResponder responder(script);
    form.double_click_pane(1, bad);
    // The failed change of drive leaves the window in the folder where it was.
    EXPECT_EQ(form.local_folder(), local.path());
    form.double_click_pane(1, bad - 1); // the start volume: nothing happens
    EXPECT_EQ(form.local_folder(), local.path());
    EXPECT_TRUE(script->all_used());
}

TEST_F(FtpWindowTest, StandaloneEndAsksFirst)
{
    FTP_MainForm form(nullptr, {{QStringLiteral("/"), QStringLiteral("/")}});
    form.FTP_KVLinitial_Mode = 0;
    form.program_folder = program.path();
    form.studio_ini = program.ini_file();
    int ended = 0;
    // Stands in for ending the program, so that the test can count the call and go on.
    form.end_program = [&ended] { ++ended; };
    form.show();
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QStringLiteral("Programm wirklich beenden ?"), QMessageBox::No)
        .expect_question(QStringLiteral("Programm wirklich beenden ?"), QMessageBox::Yes);
    ScopedResponder responder(script);
    form.FTP_Progr_beenden()->click();
    EXPECT_FALSE(form.commands().session().cancelled()); // No sets no abort token
    EXPECT_TRUE(form.isVisible());
    form.FTP_Progr_beenden()->click();
    ASSERT_TRUE(wait_until([&] { return ended == 1; }));
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(QFileInfo::exists(ftp_standalone_ini(program.path()))); // not written on this way

    // The close box writes the settings (without the password).
    FTP_MainForm again(nullptr, {{QStringLiteral("/"), QStringLiteral("/")}});
    again.FTP_KVLinitial_Mode = 0;
    again.program_folder = program.path();
    again.studio_ini = program.ini_file();
    again.show();
    // A host different from the loaded one shows that closing saves what the field holds now.
    again.rhost()->setText(QStringLiteral("10.9.8.7"));
    again.close();
    const QByteArray ini = read_file_bytes(ftp_standalone_ini(program.path()));
    EXPECT_TRUE(ini.contains("IP_addr=10.9.8.7"));
    // The key itself is still written, but without the password from the window's field.
    EXPECT_TRUE(ini.contains("Pass=")) << ini.toStdString();
    EXPECT_FALSE(ini.contains("Pass=zuq"));
}

TEST_F(FtpWindowTest, ConnectTransferManageAndClose)
{
    FtpServer server;
    ASSERT_TRUE(server.start());
    program.set_ini(QStringLiteral("FTP_LOGIN"), QStringLiteral("User"), server.user());
    program.set_ini(QStringLiteral("FTP_LOGIN"), QStringLiteral("Password"), server.password());
    // The dates lie around the reference 2024-01-01/10:00: this file is older, the next two are
    // newer. The fourth has another prefix and is kept out of the pane by the pattern 12_*.
    make_file(local.path(), QStringLiteral("12_1.out"), "old", QDateTime(QDate(2023, 12, 31), QTime(9, 0)));
    make_file(local.path(), QStringLiteral("12_LONGFILENAME1.MAC"), "long", QDateTime(QDate(2024, 2, 3), QTime(11, 15)));
    make_file(local.path(), QStringLiteral("12_VARI.DAT"), "vari", QDateTime(QDate(2024, 1, 5), QTime(8, 0)));
    make_file(local.path(), QStringLiteral("13_1.out"), "other system");
    auto script = std::make_shared<ScriptedResponder>();
    ScopedResponder responder(script);

    auto form = open(local.path(), QStringLiteral("2024-01-01/10:00"), server.port());
    EXPECT_EQ(form->txtUname()->text(), server.user());         // the login of [FTP_LOGIN]
    EXPECT_EQ(row_of(*form, 1, QStringLiteral("13_1.out")), 0); // the file filter
    form->cmdConnect()->click();
    // Waits for the lamp, the server pane and the end of the running command together, since the
    // checks that follow read all of them and a command still running could change the panes.
    ASSERT_TRUE(wait_until([&] { return form->LED_online() == QColor(Qt::green) && form->SplitPanel(2)->isVisible() &&
                                        !form->commands().running(); },
                           15000))
        << form->txtCommand()->toPlainText().toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("FTP Terminal (127.0.0.1 : %1)").arg(server.port()));
    EXPECT_EQ(form->ComboBox(2)->currentText(), QStringLiteral("/"));
    EXPECT_FALSE(form->cmdConnect()->isEnabled());
    EXPECT_TRUE(form->cmdDisconnect()->isEnabled());
    EXPECT_FALSE(form->txtCommand()->toPlainText().contains(server.password()));

    // Ctrl through the window's key flags, Shift through the mouse, then the smart marker.
    const int r1 = row_of(*form, 1, QStringLiteral("12_1.out"));
    const int r3 = row_of(*form, 1, QStringLiteral("12_VARI.DAT"));
    FtpPaneGrid* grid = form->LWPathFileBox(1);
    // The rectangle is used in the viewport's coordinates, hence the mouse events go to the
    // viewport and the key events to the grid.
    auto centre = [grid](int r) { return grid->cell_rect(r, 1).center(); };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(r1));
    // The click that follows carries no modifier, so the second mark can come only from the flag
    // the window keeps between key press and release. Shift is tested the other way, as a modifier
    // of the mouse click.
    QTest::keyPress(grid, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(form->FTP_CtrlDown());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(r3));
    QTest::keyRelease(grid, Qt::Key_Control);
    EXPECT_FALSE(form->FTP_CtrlDown());
    EXPECT_EQ(form->pane(1).marked_rows(), (QList<int>{r1, r3}));
    EXPECT_TRUE(grid->shows_marked(r3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(r1 + 1));
    EXPECT_EQ(form->pane(1).marked_rows(), (QList<int>{r1, r1 + 1}));
    // Marks the files newer than the reference and drops the earlier range: the file of 2023-12-31
    // in row r1 goes, those of February and January 2024 stay.
    form->Smart_Marker()->click();
    EXPECT_EQ(form->pane(1).marked_rows(), (QList<int>{r1 + 1, r3}));

    // Upload with the KVL names.
    run(*form, [&] { form->STOR_Button()->click(); });
    const QDir root(server.root());
    // The prefix "12_" is removed and the name cut to eight characters: 12_LONGFILENAME1.MAC
    // arrives as LONGFILE.MAC. 12_VARI.DAT is short enough and loses just the prefix.
    EXPECT_EQ(read_file_bytes(root.filePath(QStringLiteral("LONGFILE.MAC"))), QByteArray("long"));
    EXPECT_EQ(read_file_bytes(root.filePath(QStringLiteral("VARI.DAT"))), QByteArray("vari"));
    EXPECT_FALSE(root.exists(QStringLiteral("1.out")));
    EXPECT_TRUE(form->pane(1).marked_rows().isEmpty());
    // The newest date among the files sent, 2024-02-03 and not 2024-01-05, becomes the new
    // reference.
    EXPECT_EQ(form->FTP_SmartNewRefDataTime(), QStringLiteral("2024-02-03/11:15"));
    EXPECT_GT(row_of(*form, 2, QStringLiteral("VARI.DAT")), 0);

    // A server folder made, renamed and removed through the menu.
    on_next_modal<FTP_PathFilename>([](FTP_PathFilename* d) {
        d->Pfadeingabe()->setText(QStringLiteral("NEU"));
        d->OKButton()->click();
    });
    run(*form, [&] { form->server_action(FTP_MainForm::MenuEntry::NewDir)->trigger(); });
    // The server's root is a local folder, so the result is checked on disk, independently of what
    // the server pane shows.
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("NEU"))).isDir());
    form->click_pane(2, row_of(*form, 2, QStringLiteral("[NEU]")));
    ASSERT_TRUE(form->prepare_menu(2).rename_dir);
    EXPECT_EQ(form->server_action(FTP_MainForm::MenuEntry::RenameDir)->text(), QStringLiteral("Verzeichnis: [NEU] umbenennen..."));
    // Restoring the captions must not lose the folder chosen by prepare_menu(2): the rename
    // triggered afterwards still offers "NEU" in its dialog.
    form->restore_menu_captions();
    on_next_modal<FTP_PathFilename>([](FTP_PathFilename* d) {
        EXPECT_EQ(d->Pfadeingabe()->text(), QStringLiteral("NEU"));
        d->Pfadeingabe()->setText(QStringLiteral("ALT"));
        d->OKButton()->click();
    });
    run(*form, [&] { form->server_action(FTP_MainForm::MenuEntry::RenameDir)->trigger(); });
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("ALT"))).isDir());
    form->click_pane(2, row_of(*form, 2, QStringLiteral("[ALT]")));
    ASSERT_TRUE(form->prepare_menu(2).del_dir);
    script->expect_question(QStringLiteral("Verzeichnis: [ALT] wirklich löschen ?"), QMessageBox::Yes);
    run(*form, [&] { form->server_action(FTP_MainForm::MenuEntry::DelDir)->trigger(); });
    EXPECT_FALSE(root.exists(QStringLiteral("ALT")));

    // Download with the prefix.
    ASSERT_TRUE(write_file_bytes(root.filePath(QStringLiteral("DL.TXT")), "from the server"));
    run(*form, [&] { form->server_action(FTP_MainForm::MenuEntry::Refresh)->trigger(); });
    form->click_pane(2, row_of(*form, 2, QStringLiteral("DL.TXT")));
    run(*form, [&] { form->RETR_Button()->click(); });
    // The way back adds the prefix that an upload removes. With it the name matches 12_*, so the
    // local pane lists the file as well.
    EXPECT_EQ(read_file_bytes(local.filePath(QStringLiteral("12_DL.TXT"))), QByteArray("from the server"));
    EXPECT_GT(row_of(*form, 1, QStringLiteral("12_DL.TXT")), 0);

    // "Trennen": offline caption, server pane empty, both transfer buttons enabled.
    form->set_transfer_buttons_enabled(false);
    run(*form, [&] { form->cmdDisconnect()->click(); });
    EXPECT_EQ(form->windowTitle(), QStringLiteral("FTP Terminal (offline)"));
    // The one blank row of an emptied pane, not a file of the server.
    EXPECT_EQ(form->pane(2).row_count(), 1);
    EXPECT_TRUE(form->STOR_Button()->isEnabled());
    EXPECT_TRUE(form->RETR_Button()->isEnabled());
    // The end of the command does not yet mean that the window has settled, so the hidden pane and
    // the enabled button are waited for separately.
    ASSERT_TRUE(wait_until([&] { return !form->SplitPanel(2)->isVisible() && form->cmdConnect()->isEnabled(); }));

    // Closing hides the window; the caller reads the new reference.
    form->close();
    EXPECT_FALSE(form->isVisible());
    // Closing hides the window without destroying it; the test still owns it and can read the
    // reference after the end.
    EXPECT_EQ(form->FTP_SmartNewRefDataTime(), QStringLiteral("2024-02-03/11:15"));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

TEST_F(FtpWindowTest, WrongPasswordGoesOffline)
{
    FtpServer server;
    ASSERT_TRUE(server.start());
    program.set_ini(QStringLiteral("FTP_LOGIN"), QStringLiteral("User"), server.user());
    program.set_ini(QStringLiteral("FTP_LOGIN"), QStringLiteral("Password"), QStringLiteral("wrong"));
    auto script = std::make_shared<ScriptedResponder>();
    // Queued before the connect, since the refused login raises this message while the command is
    // under way.
    script->expect_message(QStringLiteral("-Benutzername-  oder/und  -Passwort- falsch !!"));
    ScopedResponder responder(script);
    auto form = open(local.path(), {}, server.port());
    run(*form, [&] { form->cmdConnect()->click(); });
    EXPECT_EQ(form->windowTitle(), QStringLiteral("FTP Terminal (offline)"));
    // The lamp and the button are waited for, as they may follow after the command has ended.
    ASSERT_TRUE(wait_until([&] { return form->cmdConnect()->isEnabled() && form->LED_online() == QColor(Qt::red); }));
    EXPECT_TRUE(script->all_used());
}

TEST_F(FtpWindowTest, OpenerShowsModallyAndHandsBackTheReference)
{
    FtpWindowMembers m = ftp_studio_members(12, QStringLiteral("127.0.0.1"), QStringLiteral("KVLC1"), {}, local.path());
    m.program_folder = program.path();
    m.studio_ini = program.ini_file();
    bool seen = false;
    // Registered before run_ftp_window(), which returns after the window has been closed; the
    // handler is what closes it.
    on_next_modal<FTP_MainForm>(
        [](FTP_MainForm* form) {
            EXPECT_TRUE(form->loaded());
            EXPECT_EQ(form->local_folder(), QDir::cleanPath(form->FTP_local_LWPath));
            form->FTP_Progr_beenden()->click();
        },
        &seen);
    EXPECT_EQ(run_ftp_window(m), QString());
    // Needed because the result is empty with no reference and no upload: without this check a
    // window that never appeared could pass as well.
    EXPECT_TRUE(seen);
}

} // namespace

// Take-over, row moves, input checks, save routing, project files, numbers and library names.
#include "common/text_utils.h"
#include "studio/events/event_files.h"
#include "studio/events/event_rules.h"
#include "studio/events/events_state.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// Only name and size of the file matter to the rules tested here; the content is filler and is no
// valid macro or e-mail.
void touch(const QString& path, int size = 0)
{
    ASSERT_TRUE(test::write_file_bytes(path, QByteArray(size, 'x'))) << path.toStdString();
}

} // namespace

TEST(EventRules, TakeOverLine)
{
    const QString a229(229, QLatin1Char('A'));
    const QString a230(230, QLatin1Char('A'));
    // The finished line may have at most 230 characters including the closing "~", which is added
    // only if it is missing. 229 letters just fit; 230 letters need a 231st place and give no line
    // at all, not a shortened one. An empty box gives a lone "~".
    const struct {
        QString box;
        std::optional<QString> line;
    } cases[] = {
        {"", QStringLiteral("~")},
        {"   ", QStringLiteral("~")},
        {"  macro [12] 3 ", QStringLiteral("MACRO [12] 3~")},
        {"HALLO~", QStringLiteral("HALLO~")},
        {QStringLiteral("straße"), QStringLiteral("STRAßE~")}, // one character stays one
        {a229, a229 + QLatin1Char('~')},                       // 230 with its "~"
        {a229 + QLatin1Char('~'), a229 + QLatin1Char('~')},    // 230 characters, "~" already there
        {a230, std::nullopt},                                  // the "~" would be the 231st
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        EXPECT_EQ(macro_take_over_line(c.box), c.line);
    }
}

TEST(EventRules, RowMovesAtTheEdgesMoveNothing)
{
    MacroRows rows;
    rows[0] = {"eins", "A~"};
    rows[1] = {"zwei", "B~"};
    rows[19] = {"zwanzig", "T~"};
    const MacroRows before = rows;
    // Row numbers count from 1 while the array counts from 0. A move past either end, or from a
    // row outside 1 to 20, returns the row it was given and must leave the array as it was.
    const struct {
        int row, delta, to;
    } edges[] = {{1, -1, 1}, {20, 1, 20}, {0, 1, 0}, {21, -1, 21}};
    for (const auto& e : edges) {
        EXPECT_EQ(move_macro_row(rows, e.row, e.delta), e.to);
        EXPECT_EQ(rows, before);
    }
    // A move swaps two neighbours and returns the new row number, so the caller can keep the
    // cursor on the moved row: row 1 becomes row 2, which is rows[1].
    EXPECT_EQ(move_macro_row(rows, 1, 1), 2);
    EXPECT_EQ(rows[0].kurz, "zwei");
    EXPECT_EQ(rows[1].syntax, "A~");
    // Swapping with an empty row counts as a move too: the last command goes up to rows[18] and
    // leaves its old place empty.
    EXPECT_EQ(move_macro_row(rows, 20, -1), 19);
    EXPECT_EQ(rows[18].syntax, "T~");
    EXPECT_TRUE(rows[19].syntax.isEmpty());
}

TEST(EventRules, MacroChecks)
{
    auto with_row = [] {
        MacroEditorData d;
        d.name = QStringLiteral("  Licht  ");
        d.rows[4].syntax = QStringLiteral("HALLO~");
        return d;
    };
    // Text number 0 means that nothing was found; otherwise it names the message and focus the box
    // to go to. A short text without a command does not count as a row, and the default number
    // matters only while its box is checked.
    const struct {
        const char* what;
        std::function<void(MacroEditorData&)> change;
        int text_no;
        MacroField focus;
    } cases[] = {
        {"ok", [](MacroEditorData&) {}, 0, MacroField::None},
        {"no name", [](MacroEditorData& d) { d.name = "   "; }, 461, MacroField::Name},
        {"default checked, 0", [](MacroEditorData& d) { d.default_checked = true; d.default_nr = "0"; }, 462,
         MacroField::DefaultNr},
        {"default checked, empty", [](MacroEditorData& d) { d.default_checked = true; }, 462, MacroField::DefaultNr},
        {"default checked, 7", [](MacroEditorData& d) { d.default_checked = true; d.default_nr = " 7 "; }, 0,
         MacroField::None},
        {"default unchecked, 0", [](MacroEditorData& d) { d.default_nr = "0"; }, 0, MacroField::None},
        {"no command line", [](MacroEditorData& d) { d.rows[4].syntax = "  "; d.rows[3].kurz = "x"; }, 463,
         MacroField::Kommandobez},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh data for each case, because both the change and the check itself write into it.
        MacroEditorData d = with_row();
        c.change(d);
        const MacroCheck r = MAC_Daten_pruefen(d);
        EXPECT_EQ(r.text_no, c.text_no);
        EXPECT_EQ(r.focus, c.focus);
        // The name is trimmed as soon as it has passed, so the cases that fail later with 462 or
        // 463 also leave "Licht" behind. A caller must not expect its data untouched after a
        // refusal.
        if (c.text_no != 461) {
            EXPECT_EQ(d.name, "Licht"); // trimmed once it passed
        }
    }
}

TEST(EventRules, EmailChecks)
{
    auto valid = [] {
        EmailFileContent m;
        m.name = QStringLiteral(" Alarm ");
        m.sender = QStringLiteral(" a@b ");
        m.recipient = QStringLiteral("c@d");
        m.server = QStringLiteral("mx");
        return m;
    };
    // Addresses are tested for an "@" and for length only: "a@" with two characters fails, while
    // "@ab" and "ab@" with three pass. Length is measured after trimming, so " c@ " fails as well.
    // User and password are looked at only while login is on.
    const struct {
        const char* what;
        std::function<void(EmailFileContent&)> change;
        int text_no;
        EmailField focus;
    } cases[] = {
        {"ok", [](EmailFileContent&) {}, 0, EmailField::None},
        {"no name", [](EmailFileContent& m) { m.name = " "; }, 433, EmailField::Name},
        {"sender a@", [](EmailFileContent& m) { m.sender = "a@"; }, 434, EmailField::MailFrom},
        {"sender without @", [](EmailFileContent& m) { m.sender = "abc"; }, 434, EmailField::MailFrom},
        {"sender @ab", [](EmailFileContent& m) { m.sender = "@ab"; }, 0, EmailField::None},
        {"sender ab@", [](EmailFileContent& m) { m.sender = "ab@"; }, 0, EmailField::None},
        {"recipient c@", [](EmailFileContent& m) { m.recipient = " c@ "; }, 435, EmailField::RcptTo},
        {"server of one character", [](EmailFileContent& m) { m.server = " x "; }, 436, EmailField::SmtpServer},
        {"login off skips user and password", [](EmailFileContent& m) { m.user = m.password = ""; }, 0,
         EmailField::None},
        {"login without user", [](EmailFileContent& m) { m.login = true; m.password = "p"; }, 437,
         EmailField::Username},
        {"login without password", [](EmailFileContent& m) { m.login = true; m.user = "u"; m.password = "  "; },
         438, EmailField::Password},
        {"login complete", [](EmailFileContent& m) { m.login = true; m.user = " u"; m.password = "p "; }, 0,
         EmailField::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmailFileContent m = valid();
        c.change(m);
        const EmailCheck r = EML_Daten_pruefen(m);
        EXPECT_EQ(r.text_no, c.text_no);
        EXPECT_EQ(r.focus, c.focus);
        if (c.text_no == 0) {
            EXPECT_EQ(m.name, "Alarm");
            EXPECT_EQ(m.sender, trim_blanks(m.sender));
        }
    }
    // User name and password are never changed by the check.
    EmailFileContent m = valid();
    m.login = true;
    m.user = QStringLiteral(" u ");
    m.password = QStringLiteral(" p ");
    // Blanks are ignored when testing whether user and password are empty, but the values keep
    // them, since a blank can be part of a password.
    EXPECT_TRUE(EML_Daten_pruefen(m).ok());
    EXPECT_EQ(m.user, " u ");
    EXPECT_EQ(m.password, " p ");
}

TEST(EventRules, ProjectFilesByNumber)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    touch(f + "/12_7.MAC", 300); // an existing file in other letter case is the same file
    // 0 to 32000 are ordinary numbers; 32001 and 32002 lead to the fixed start and end macros,
    // which have no e-mail counterpart. Other numbers give an empty path, which a caller must test
    // before writing.
    const struct {
        int nr;
        QString macro;
        QString email;
    } cases[] = {
        {0, "12_0.mac", "12_0.cml"},
        {7, "12_7.MAC", "12_7.cml"},
        {32000, "12_32000.mac", "12_32000.cml"},
        {32001, "12_START.mac", ""},
        {32002, "12_END.mac", ""},
        {32003, "", ""},
        {-1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nr);
        const QString m = macro_project_file(f, 12, c.nr);
        const QString e = email_project_file(f, 12, c.nr);
        // For number 7 the spelling found on disk is returned. With a newly built "12_7.mac" a
        // case-sensitive file system would end up with two files for one number.
        EXPECT_EQ(m, c.macro.isEmpty() ? QString() : QDir(f).filePath(c.macro));
        EXPECT_EQ(e, c.email.isEmpty() ? QString() : QDir(f).filePath(c.email));
    }
}

TEST(EventRules, FirstFreeNumber)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    EXPECT_EQ(first_free_number(f, 12, "mac"), 0);
    touch(f + "/12_0.mac");
    touch(f + "/12_2.MAC");
    touch(f + "/12_1.cml");
    touch(f + "/112_1.mac");
    // 12_1.cml has another extension and 112_1.mac belongs to another system, so neither of them
    // takes the 1.
    EXPECT_EQ(first_free_number(f, 12, "mac"), 1);
    touch(f + "/12_1.Mac"); // taken whatever its letter case
    EXPECT_EQ(first_free_number(f, 12, "mac"), 3);
    EXPECT_EQ(first_free_number(f, 12, "cml"), 0);
    // "12_0.mac" ends in "2_0.mac", but system 2 owns only names that start with "2_".
    EXPECT_EQ(first_free_number(f, 2, "mac"), 0);

    // Every number taken: nothing is offered (no fall-back onto the last number).
    EXPECT_EQ(first_free_number(f, 12, "mac", 2), std::nullopt);
    // The limit itself may still be given out: with 0, 1 and 2 taken, a limit of 2 leaves nothing
    // and a limit of 3 gives 3.
    EXPECT_EQ(first_free_number(f, 12, "mac", 3), 3);
    EXPECT_EQ(first_free_number(f, 12, "cml", 0), 0);
}

TEST(EventRules, LibraryNames)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    // Umlauts spelled out, other characters made blanks.
    EXPECT_EQ(macro_library_file(f, QStringLiteral("  Küche / Licht ")), f + "/Kueche   Licht Ver_0.mac");
    // A file of 10 bytes or less counts as free and is reused.
    touch(f + "/Kueche   Licht Ver_0.mac", 10);
    EXPECT_EQ(macro_library_file(f, QStringLiteral("Küche / Licht")), f + "/Kueche   Licht Ver_0.mac");
    // One byte more than the limit makes the file count as real, so the next version number is
    // used.
    touch(f + "/Kueche   Licht Ver_0.mac", 11);
    EXPECT_EQ(macro_library_file(f, QStringLiteral("Küche / Licht")), f + "/Kueche   Licht Ver_1.mac");
    // E-mails: ".cml"; the name cut to 120 characters before cleaning.
    EXPECT_EQ(email_library_file(f, QStringLiteral("Grüße")), f + "/Grue e Ver_0.cml");
    // 124 characters, cut to 120 these end in " ü", which is then spelled "ue". Cleaning before
    // cutting would end in " u" instead. The finished name may thus be longer than the limit.
    const QString long_name = QString(118, QLatin1Char('a')) + QStringLiteral(" ü zzz");
    EXPECT_EQ(email_library_file(f, long_name), f + "/" + QString(118, QLatin1Char('a')) + " ue Ver_0.cml");
    // Macro names are cut to 93 characters, the width of the name field in the file.
    EXPECT_EQ(macro_library_file(f, QString(100, QLatin1Char('m'))), f + "/" + QString(93, QLatin1Char('m')) + " Ver_0.mac");
    // Every version taken: no name.
    touch(f + "/Kueche   Licht Ver_1.mac", 300);
    touch(f + "/Kueche   Licht Ver_2.mac", 300);
    // The last argument is the highest version allowed, itself included: 0, 1 and 2 are taken, so
    // 2 gives no name and the call below gets Ver_3.
    EXPECT_EQ(macro_library_file(f, QStringLiteral("Küche / Licht"), 2), std::nullopt);
    EXPECT_EQ(macro_library_file(f, QStringLiteral("Küche / Licht"), 3), f + "/Kueche   Licht Ver_3.mac");
}

TEST(EventRules, LibrarySaveRouting)
{
    const QString project = QStringLiteral("/p/Demo");
    // The caption of the editor decides. "-?-" or a file inside the project folder, subfolders
    // included, becomes a new library version; a file elsewhere with the matching extension in
    // either letter case asks before overwriting; another extension saves nothing.
    const struct {
        QString caption;
        LibrarySave route;
    } cases[] = {
        {"-?-", LibrarySave::NewVersion},
        {"/p/Demo/12_3.mac", LibrarySave::NewVersion},
        {"/p/Demo/sub/12_3.mac", LibrarySave::NewVersion},
        {"/p/Demo2/12_3.mac", LibrarySave::AskOverwrite}, // not inside "/p/Demo"
        {"/lib/MAC/Licht Ver_0.mac", LibrarySave::AskOverwrite},
        {"/lib/MAC/Licht Ver_0.MAC", LibrarySave::AskOverwrite},
        {"/lib/MAC/licht.txt", LibrarySave::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(library_save_route(c.caption, project, "MAC"), c.route);
    }
    // A trailing slash on the project folder must not change the answer.
    EXPECT_EQ(library_save_route("/p/Demo/12_3.cml", "/p/Demo/", "CML"), LibrarySave::NewVersion);
    EXPECT_EQ(library_save_route("/lib/x.cml", project, "CML"), LibrarySave::AskOverwrite);
    EXPECT_TRUE(path_in_folder("/p/Demo/x", "/p/Demo"));
    EXPECT_FALSE(path_in_folder("/p/Demo2/x", "/p/Demo"));
    // An empty folder contains nothing. As a plain prefix test it would match any path and treat
    // library files as project files.
    EXPECT_FALSE(path_in_folder("/p/Demo", ""));

    EXPECT_EQ(save_as_preset("-?-", " Licht ", "MAC"), "Licht.MAC");
    // A path with the matching extension is offered again as it is, and the name box is ignored.
    // Only "-?-" or a foreign extension builds the preset from the trimmed name.
    EXPECT_EQ(save_as_preset("/lib/Licht Ver_0.mac", "Anders", "MAC"), "/lib/Licht Ver_0.mac");
    EXPECT_EQ(save_as_preset("/lib/x.txt", "Anders", "CML"), "Anders.CML");
}

TEST(EventRules, LineBreaksOfMultiLineBoxes)
{
    // A lone LF, a lone CR and a CRLF pair each count as one break, so text that already has CRLF
    // does not get its breaks doubled.
    EXPECT_EQ(to_crlf("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(to_lf("a\r\nb\rc\nd"), "a\nb\nc\nd");
    // Counts the characters as they will be stored: five in the box, six once the break is CR and
    // LF. A limit checked against the box text alone would be too generous.
    EXPECT_EQ(crlf_length("ab\ncd"), 6);
    EXPECT_EQ(crlf_length(""), 0);
}

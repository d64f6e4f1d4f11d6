#include "common/ui/file_commands.h"
#include "common/ui/prompt.h"
#include "common/ui/editor_support.h"
#include "testing/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// An editor's window with a table that only notes what the file commands asked of it.
struct Editor {
    QWidget window;
    bool changed = false;
    bool valid = true;
    int checks = 0;
    QStringList loaded, written;
    QString folder;
    QString handover;
    // Must stay the last member: its initialiser takes the addresses of window and handover, and
    // its hooks read the other members through this.
    FileCommands files;

    // The default library folder is empty; tests of the library commands pass a temporary
    // directory.
    explicit Editor(bool project_checks = true, QString library = {})
        : folder(std::move(library)), files(&window, texts(project_checks), hooks(), &handover)
    {
        // The same text as no_file in texts(), so the editor starts as one without a file.
        window.setWindowTitle(QStringLiteral("-?-"));
    }

    static FileCommandTexts texts(bool project_checks)
    {
        FileCommandTexts t;
        t.discard = {441, QStringLiteral("Daten löschen ?")};
        t.close_question = {1069, QStringLiteral("Halt !!  speichern ?")};
        t.close_title = {1070, QStringLiteral("geändert")};
        t.library_title = {1071, QStringLiteral("Datei speichern")};
        t.open_title = QStringLiteral("laden");
        t.save_as_title = QStringLiteral("speichern unter");
        t.no_file = QStringLiteral("-?-");
        t.project_checks = project_checks;
        return t;
    }

    FileCommandHooks hooks()
    {
        FileCommandHooks h;
        h.changed = [this] { return changed; };
        // Counts its calls, so a test can tell a check that was skipped from one that passed.
        h.check = [this] {
            ++checks;
            return valid;
        };
        h.load = [this](const QString& p) {
            loaded << p;
            return true;
        };
        // Behaves like a successful save: the path becomes the window's caption and the table
        // counts as unchanged. Tests that replace this hook lose both effects.
        h.write = [this](const QString& p) {
            written << p;
            window.setWindowTitle(p);
            changed = false;
            return true;
        };
        h.clear = [this] { changed = false; };
        h.library_folder = [this] { return folder; };
        h.project_file = [] { return QStringLiteral("/project/T.IN"); };
        h.library_route = [] { return LibraryRoute::NewName; };
        // Appends the name without a separator, so the folder must arrive with its trailing slash:
        // "/tmp/x/" gives "/tmp/x/A_0.rin", while "/tmp/x" would give "/tmp/xA_0.rin".
        h.library_file = [](const QString& f) { return std::optional<QString>(f + QStringLiteral("A_0.rin")); };
        h.no_free_name = [](const QString&) { return QStringLiteral("kein Name"); };
        h.save_as_start = [this] { return std::pair{folder, QStringLiteral("*.RIN")}; };
        return h;
    }
};

} // namespace

// Yes to the close question leads on to the save dialog. Its empty answer means cancelled, so
// nothing is written, the table stays changed and may_close() refuses.
TEST(FileCommandsConventions, ClosingAChangedTableOffersTheSaveDialogAndKeepsTheWindowOpen)
{
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QStringLiteral("Halt !!"), QMessageBox::Yes)
        .expect_file(QStringLiteral("speichern unter"), QString());
    ScopedResponder guard(script);
    Editor e;
    e.changed = true;
    EXPECT_FALSE(e.files.may_close());
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_TRUE(e.written.isEmpty());
    EXPECT_TRUE(e.changed);
    // Answered No, the window closes without saving; unchanged, nothing is asked.
    script->expect_question(QStringLiteral("Halt !!"), QMessageBox::No);
    EXPECT_TRUE(e.files.may_close());
    e.changed = false;
    EXPECT_TRUE(e.files.may_close());
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    // The question and the save dialog of the first call, then the question of the second; the
    // third call, with an unchanged table, adds none.
    EXPECT_EQ(script->seen().size(), 3);
}

// The data is invalid in both rounds. With project_checks the check runs once and stops the write;
// without it the check is not even called and the file is written.
TEST(FileCommandsConventions, InProjectSkipsTheDataCheckOnlyWhereTheEditorSaysSo)
{
    ScopedResponder guard(std::make_shared<ScriptedResponder>());
    for (const bool checks : {true, false}) {
        Editor e(checks);
        e.valid = false;
        e.files.save_in_project();
        // The bool counts as 1 or 0: one check is expected in the first round and none in the
        // second.
        EXPECT_EQ(e.checks, 1 * checks);
        EXPECT_EQ(e.written, checks ? QStringList{} : QStringList{QStringLiteral("/project/T.IN")});
    }
}

// The default route here is NewName, so the name comes from the library_file hook and no question
// is asked; the one prompt is the message naming the file written.
TEST(FileCommandsConventions, InFileWritesTheNextNameAndSaysSoUnderTheLibraryTitle)
{
    QTemporaryDir dir;
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("A_0.rin"));
    ScopedResponder guard(script);
    Editor e(true, dir.path());
    e.files.save_in_library();
    ASSERT_EQ(e.written.size(), 1);
    EXPECT_EQ(e.written[0], QDir(dir.path()).filePath(QStringLiteral("A_0.rin")));
    ASSERT_EQ(script->seen().size(), 1);
    EXPECT_EQ(script->seen()[0].title, QStringLiteral("Datei speichern"));
}

// After No the clear hook must not run, which would reset changed. The caption is a separate
// matter: caption() must give the no_file text, not the title set before the command.
TEST(FileCommandsConventions, NewAsksWithTheStudioTitleAndKeepsAChangedTableWhenAnsweredNo)
{
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QStringLiteral("Daten löschen"), QMessageBox::No);
    ScopedResponder guard(script);
    Editor e;
    e.window.setWindowTitle(QStringLiteral("/lib/A_0.rin"));
    e.changed = true;
    e.files.new_file();
    EXPECT_TRUE(e.changed);
    EXPECT_EQ(e.files.caption(), QStringLiteral("-?-"));
    ASSERT_EQ(script->seen().size(), 1);
    EXPECT_EQ(script->seen()[0].title, kStudioTitle);
}

// take_handover trims the text, loads the file and empties the caller's string. The second call
// finds it empty and loads nothing, so loaded holds one entry.
TEST(FileCommandsConventions, TheHandOverFileIsReadOnce)
{
    ScopedResponder guard(std::make_shared<ScriptedResponder>());
    Editor e;
    QString handover = QStringLiteral("  /lib/A_0.rin ");
    e.files.take_handover(handover);
    e.files.take_handover(handover);
    EXPECT_EQ(e.loaded, QStringList{QStringLiteral("/lib/A_0.rin")});
    EXPECT_TRUE(handover.isEmpty());
}

// Goes through QWidget::close() instead of may_close(), so it also covers the link between the
// window's close event and the question. Yes with a cancelled save dialog must reject the event;
// No must let it through.
TEST(FileCommandsConventions, TheWindowsCloseWaitsForTheCloseQuestion)
{
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QStringLiteral("Halt !!"), QMessageBox::Yes)
        .expect_file(QStringLiteral("speichern unter"), QString())
        .expect_question(QStringLiteral("Halt !!"), QMessageBox::No);
    ScopedResponder guard(script);
    Editor e;
    e.window.show();
    e.changed = true;
    EXPECT_FALSE(e.window.close());
    EXPECT_TRUE(e.window.isVisible());
    EXPECT_TRUE(e.window.close());
    EXPECT_FALSE(e.window.isVisible());
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// A close_question hook replaces the standard question. SaveTo writes to the given target on Yes
// and just closes on No, Leave closes on Yes and stays on No, and SaveAs goes through the save
// dialog. A failed write or a cancelled dialog keeps the window open.
TEST(FileCommandsConventions, AnEditorsOwnCloseQuestionDecidesByItsKind)
{
    const struct {
        const char* what;
        CloseQuestion::Kind kind;
        QMessageBox::StandardButton answer;
        bool writes;      // the writer succeeds
        QString chosen;   // the save dialog's answer (SaveAs only)
        bool closes;
        // Paths handed to the writer, whether or not it succeeded: the hook notes the path before
        // it returns its result, so the failed save is listed too.
        QStringList written;
    } cases[] = {
        {"save into the target, written", CloseQuestion::SaveTo, QMessageBox::Yes, true, {}, true, {"/project/T.OUT"}},
        {"save into the target, failed", CloseQuestion::SaveTo, QMessageBox::Yes, false, {}, false, {"/project/T.OUT"}},
        {"not saved into the target", CloseQuestion::SaveTo, QMessageBox::No, true, {}, true, {}},
        {"leave without saving", CloseQuestion::Leave, QMessageBox::Yes, true, {}, true, {}},
        {"stay to fill in", CloseQuestion::Leave, QMessageBox::No, true, {}, false, {}},
        {"saved under a name", CloseQuestion::SaveAs, QMessageBox::Yes, true, "/lib/B.rin", true, {"/lib/B.rin"}},
        {"save dialog cancelled", CloseQuestion::SaveAs, QMessageBox::Yes, true, {}, false, {}},
    };
    for (const auto& c : cases) {
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_question(QStringLiteral("Frage"), c.answer);
        // Only SaveAs may open the file dialog. SaveTo has its target already and Leave saves
        // nothing, so neither has one scripted.
        if (c.kind == CloseQuestion::SaveAs)
            script->expect_file(QStringLiteral("speichern unter"), c.chosen);
        ScopedResponder guard(script);
        Editor e;
        FileCommandTexts texts = Editor::texts(true);
        // With this set, a successful save is enough for may_close() to return true.
        texts.closes_once_saved = true;
        FileCommandHooks h = e.hooks();
        // Leaves changed as it is, unlike the editor's own hook, so the outcome rests on the
        // returned value alone.
        h.write = [&](const QString& p) {
            e.written << p;
            return c.writes;
        };
        h.close_question = [&c] {
            // The spaces around the target are deliberate: the writer must get "/project/T.OUT".
            return CloseQuestion{c.kind, QStringLiteral("Frage"), QStringLiteral("Titel"), QStringLiteral(" /project/T.OUT ")};
        };
        // Declared after the editor and the hooks, so it is destroyed before the objects they
        // refer to.
        FileCommands files(&e.window, texts, h);
        EXPECT_EQ(files.may_close(), c.closes) << c.what;
        EXPECT_EQ(e.written, c.written) << c.what;
        EXPECT_TRUE(script->all_used()) << c.what << ": " << script->unused().toStdString();
        ASSERT_FALSE(script->seen().isEmpty());
        EXPECT_EQ(script->seen()[0].title, QStringLiteral("Titel")) << c.what;
    }
}

// An empty project_file means there is nowhere to save. The user is told so with no_project_file;
// when that text is empty too, the command fails without a prompt.
TEST(FileCommandsConventions, InProjectWithoutAFileSaysSoOrNothingAndWritesNothing)
{
    for (const QString& message : {QStringLiteral("Keine freie Nummer"), QString()}) {
        auto script = std::make_shared<ScriptedResponder>();
        if (!message.isEmpty())
            script->expect_message(message);
        ScopedResponder guard(script);
        Editor e;
        FileCommandTexts texts = Editor::texts(true);
        texts.no_project_file = message;
        FileCommandHooks h = e.hooks();
        h.project_file = [] { return QString(); };
        FileCommands files(&e.window, texts, h);
        EXPECT_FALSE(files.save_in_project());
        EXPECT_TRUE(e.written.isEmpty());
        // The data check runs once even though there is no file to write.
        EXPECT_EQ(e.checks, 1);
        EXPECT_EQ(script->seen().size(), message.isEmpty() ? 0 : 1);
    }
}

// The table is changed in both rounds. With open_asks_discard the question must be answered Yes
// before the file dialog comes; without it the dialog opens at once and the file is loaded over
// the changes.
TEST(FileCommandsConventions, OpenAsksTheDiscardQuestionOnlyWhereTheEditorSaysSo)
{
    for (const bool asks : {true, false}) {
        auto script = std::make_shared<ScriptedResponder>();
        if (asks)
            script->expect_question(QStringLiteral("Daten löschen"), QMessageBox::Yes);
        script->expect_file(QStringLiteral("laden"), QStringLiteral("/lib/B.rin"));
        ScopedResponder guard(script);
        Editor e;
        e.changed = true;
        FileCommandTexts texts = Editor::texts(true);
        texts.open_asks_discard = asks;
        FileCommands files(&e.window, texts, e.hooks());
        files.open_file();
        EXPECT_EQ(e.loaded, QStringList{QStringLiteral("/lib/B.rin")}) << asks;
        EXPECT_TRUE(script->all_used()) << asks << ": " << script->unused().toStdString();
    }
}

// On the Overwrite route the target is the file named by the caption, trimmed, and not the next
// free name from library_file: " /lib/A_3.rin " is written as "/lib/A_3.rin".
TEST(FileCommandsConventions, InFileOverwritesTheCaptionsFileAfterTheQuestionOrWritesNothing)
{
    QTemporaryDir dir;
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QStringLiteral("Datei bereits vorhanden"), QMessageBox::Yes);
    ScopedResponder guard(script);
    Editor e(true, dir.path());
    FileCommandTexts texts = Editor::texts(true);
    texts.overwrite_title = {1072, QStringLiteral("Daten speichern")};
    FileCommandHooks h = e.hooks();
    LibraryRoute route = LibraryRoute::Overwrite;
    // Holds a reference, so the change of route further down reaches the hook copy inside files.
    h.library_route = [&route] { return route; };
    h.caption = [] { return QStringLiteral(" /lib/A_3.rin "); };
    FileCommands files(&e.window, texts, h);
    EXPECT_TRUE(files.save_in_library());
    EXPECT_EQ(e.written, QStringList{QStringLiteral("/lib/A_3.rin")});
    ASSERT_EQ(script->seen().size(), 1);
    EXPECT_EQ(script->seen()[0].title, QStringLiteral("Daten speichern"));
    // A caption of another kind: neither a question nor a write.
    route = LibraryRoute::Nothing;
    EXPECT_FALSE(files.save_in_library());
    // Both counts are still those of the first save, so the second call added nothing.
    EXPECT_EQ(e.written.size(), 1);
    EXPECT_EQ(script->seen().size(), 1);
}

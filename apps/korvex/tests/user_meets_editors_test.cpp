// The studio's table and event editors as a user meets them: the question before closing comes
// only after a change.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/ui/prompt.h"
#include "studio/events/email_file.h"
#include "studio/events/macro_file.h"
#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/rin_file.h"
#include "studio/events/ui/email_form.h"
#include "studio/events/ui/mac_main_form.h"
#include "studio/response_eib/ui/bidi_main_form.h"
#include "studio/response_eib/ui/eib_main_form.h"

using namespace kvl;
using test::on_next_modal;

namespace {

// Drives the table, macro and e-mail editors through their own modal windows and checks when
// closing one brings up a question. The fixture finds the button that opens an editor; a test
// installs a scripted responder, registers a callback for the next modal window, and only then
// clicks. The callback works inside the open editor and closes it, so the click returns and the
// prompts can be counted. The first test opens editors as they come, the second loads a file and
// runs lists of edits and looks on box after box and on the grid.
class UserMeetsEditors : public KorvexFixture {
protected:
    // The first system whose properties page offers system macros and e-mails; 0 when none.
    int system_with_properties()
    {
        // The upper bound serves as the count because systems are numbered from 1.
        const int count = int(program->state().projekt.upper());
        // The page has to be on show before the search: isVisible() is false for a button while
        // its page is hidden.
        w()->Project_Steps_Click(2);
        for (int sys = 1; sys <= count; ++sys) {
            w()->choose_system(1, sys);
            // Both buttons must be usable, so one system serves the macro cases and the e-mail
            // case alike.
            if (w()->PROPERTY_Neu(0)->isVisible() && w()->PROPERTY_Neu(0)->isEnabled() &&
                w()->PROPERTY_Neu(1)->isVisible() && w()->PROPERTY_Neu(1)->isEnabled())
                return sys;
        }
        // Numbering from 1 leaves 0 free for "none", so callers can test the result as a condition
        // and turn it into a null opener.
        return 0;
    }
    // The "Neu" button of the first port of `kind` of any system (ports page, that system chosen).
    QPushButton* new_port_file(const QString& kind, bool input_view)
    {
        // Systems are tried in ascending order and the first matching row wins. A row of 0 counts
        // as no match, and with no match at all the null result stops the caller's
        // ASSERT_TRUE(opener).
        const int count = int(program->state().projekt.upper());
        for (int sys = 1; sys <= count; ++sys)
            if (const int row = port_row(sys, kind, input_view))
                return w()->Port_Neu_Button(row);
        return nullptr;
    }
};

template <class Editor>
QLineEdit* name_field(QWidget* editor)
{
    // A window of another class gives null instead of a bad cast, and the test then reports the
    // class that did come up.
    auto* e = qobject_cast<Editor*>(editor);
    return e ? e->name_box() : nullptr;
}

} // namespace

// Each editor that asks "… Daten geändert", opened as the main window opens it (a new table, a new
// item, the start macro read from its file): closed as it came, or after keys that only move,
// select or copy, it closes without a question (the scripted responder fails on
// any prompt); a letter typed into a field, and closing asks, and "Nein" closes it.
TEST_F(UserMeetsEditors, TheCloseQuestionComesOnlyAfterAChange)
{
    ASSERT_TRUE(start({write_project(folder, catalogue_types(folder.catalogue_file()))}));
    // The openers are functions, not stored buttons, because finding a button also chooses the
    // page and the system it belongs to. They run again before every click.
    const struct {
        const char* what;
        std::function<QPushButton*()> opener;
        std::function<QLineEdit*(QWidget*)> field;
        QString title;
    } cases[] = {
        {"EIB table, new", [&] { return new_port_file(QStringLiteral("EIB"), false); }, name_field<EIB_MainForm>,
         QStringLiteral("EIB Daten geändert")},
        {"response table, new", [&] { return new_port_file(QStringLiteral("RSC"), true); },
         [](QWidget* e) {
             // The response table is typed into through its maker box, so it needs its own lambda
             // in place of name_field.
             auto* f = qobject_cast<BIDI_MainForm*>(e);
             return f ? f->maker_box() : nullptr;
         },
         QStringLiteral("BIDI-Daten geändert")},
        {"system macro, new",
         [&] { return system_with_properties() ? w()->PROPERTY_Neu(1) : nullptr; }, name_field<MAC_MainForm>,
         QStringLiteral("Makro Daten geändert")},
        {"start macro, edit",
         [&] { return system_with_properties() ? w()->PROPERTY_StartMacro(0) : nullptr; }, name_field<MAC_MainForm>,
         QStringLiteral("Makro Daten geändert")},
        {"e-mail, new", [&] { return system_with_properties() ? w()->PROPERTY_Neu(0) : nullptr; },
         name_field<email_Form>, QStringLiteral("Email Daten geändert")},
    };
    enum class Round { Untouched, LookedAt, Changed };
    for (const auto& c : cases) {
        // Each round opens a new editor, so a mark left by one round cannot reach the next.
        for (const Round round : {Round::Untouched, Round::LookedAt, Round::Changed}) {
            const bool change = round == Round::Changed;
            const std::string trace = std::string(c.what) + (round == Round::Untouched  ? ", untouched"
                                                             : round == Round::LookedAt ? ", looked at"
                                                                                        : ", changed");
            QPushButton* opener = c.opener();
            ASSERT_TRUE(opener) << trace;
            // Shared, so the script can still be read after the editor has closed. An expected
            // question is entered only for the changed round; in the other two the script is empty
            // and a prompt is a failure.
            auto script = std::make_shared<ScriptedResponder>();
            if (change)
                script->expect_question(QString(), QMessageBox::No);
            ScopedResponder guard(script);
            bool seen = false;
            bool closed = false;
            // Must be registered before the click: the editor is modal, so click() does not return
            // until the callback has closed it.
            on_next_modal<QWidget>(
                [&](QWidget* e) {
                    QLineEdit* field = c.field(e);
                    if (!field) {
                        ADD_FAILURE() << trace << ": " << e->metaObject()->className();
                        // Even an unexpected window has to be closed here, otherwise click() would
                        // never come back and the test would hang instead of failing.
                        e->close();
                        return;
                    }
                    field->setFocus();
                    // Shift+End after Home selects the whole line, so Ctrl+C has something to
                    // copy. Only the first pair spells out its type; the plain braces after it
                    // take the same one.
                    if (round == Round::LookedAt) {
                        // Keys that move, select or copy change nothing.
                        for (const auto& [key, mods] : {std::pair{Qt::Key_Home, Qt::NoModifier},
                                                        {Qt::Key_End, Qt::ShiftModifier},
                                                        {Qt::Key_C, Qt::ControlModifier},
                                                        {Qt::Key_A, Qt::ControlModifier},
                                                        {Qt::Key_PageDown, Qt::NoModifier},
                                                        {Qt::Key_Insert, Qt::NoModifier}})
                            QTest::keyClick(field, key, mods);
                    }
                    if (change)
                        QTest::keyClick(field, Qt::Key_X);
                    // The question, if there is one, is asked and answered inside close(). The
                    // result is true only when the editor accepted the close, which "Nein" must
                    // allow.
                    closed = e->close();
                },
                &seen);
            opener->click();
            EXPECT_TRUE(seen) << trace << ": no editor";
            EXPECT_TRUE(closed) << trace;
            // Two directions are checked: all_used() catches a question that never came, the count
            // below catches one too many.
            EXPECT_TRUE(script->all_used()) << trace << ": " << script->unused().toStdString();
            // value(0) gives an empty prompt when the list is empty, so the message can be built
            // in the rounds without a question too.
            EXPECT_EQ(script->seen().size(), change ? 1 : 0) << trace << ": " << script->seen().value(0).text.toStdString();
            if (change)
                EXPECT_EQ(script->seen().value(0).title, c.title) << trace;
        }
    }
}

namespace {

// Where a context menu or a drop goes: a text box's viewport, a line itself.
QWidget* event_target(QWidget* box)
{
    // A scroll area gets its mouse, menu and drop events through its viewport. A QLineEdit is no
    // scroll area, so the cast fails and the line itself is the target.
    auto* area = qobject_cast<QAbstractScrollArea*>(box);
    return area ? area->viewport() : box;
}

// A right click on the box and the entry `name` of its menu ("Paste", "Delete", "Cut", "Copy",
// "Select All").
void context_menu_entry(QWidget* box, const QString& name)
{
    QWidget* target = event_target(box);
    // The event carries the same point twice, in the target's own coordinates and on the screen,
    // where the menu opens.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), target->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(target, &click);
    // Relies on the box showing its menu without blocking: sendEvent() has returned and the menu
    // is still open as the active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
        ADD_FAILURE() << "no context menu";
        return;
    }
    QAction* entry = nullptr;
    // Menu texts carry a mnemonic and a shortcut. "&Paste\tCtrl+V" is cut at the tab to "&Paste"
    // and loses its ampersand, leaving "Paste" to compare.
    for (QAction* a : menu->actions())
        if (a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == name)
            entry = a;
    // A disabled entry must fail here, because triggering it would silently do nothing.
    EXPECT_TRUE(entry && entry->isEnabled()) << name.toStdString();
    if (entry)
        entry->trigger();
    // Triggering an action from code does not close its menu. Left open, it would remain the
    // active popup and stand in the way of the next act.
    menu->close();
}

// Text dragged from elsewhere and dropped at the start of the box.
void drop_text(QWidget* box, const QString& text)
{
    QWidget* target = event_target(box);
    // On the stack, since the three events below only point to it and sendEvent() finishes with
    // each before returning.
    QMimeData data;
    data.setText(text);
    const QPoint at(2, 4);
    // Enter and move go ahead of the drop, the order in which a real drag reaches a widget.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Reads a line or a text box alike, so one comparison before and after an act serves both. Another
// kind of widget gives an empty string both times, which the edit sessions report as an edit that
// did nothing.
QString text_of(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->text();
    auto* text = qobject_cast<QPlainTextEdit*>(box);
    return text ? text->toPlainText() : QString();
}

// Asks Qt for the key bindings of the running platform, so the expectation for Ctrl+K follows the
// desktop and is not fixed in the test.
bool ctrl_k_bound()
{
    return QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine).contains(QKeySequence(Qt::CTRL | Qt::Key_K));
}

// Only the commit string enters the box's text; the preedit string is shown at the caret while
// composing. Sending both empty ends a composition without inserting anything.
void input_method(QWidget* box, const QString& preedit, const QString& commit)
{
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit);
    QApplication::sendEvent(box, &e);
}

// The keys go to the given box and not to whatever has the focus, so a list carries on in the same
// box even after a key has moved the focus.
void keys(QWidget* box, std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list)
{
    for (const auto& [key, mods] : list)
        QTest::keyClick(box, key, mods);
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// What the user does to a box that holds text.
struct Act {
    // Appears in the trace of a failure. The edit sessions also recognise "Ctrl+K" by this name,
    // so renaming that entry means changing the comparison there too.
    const char* what;
    std::function<void(QWidget*)> run;
};

// Edits: each changes the box's text.
const std::vector<Act>& edits()
{
    // Each act first puts the caret where its key has something to take: the end for Backspace,
    // the start for Delete and Ctrl+K, a full selection for Shift+Delete, which cuts. That needs a
    // box that already holds text, which the session checks before running the act.
    static const std::vector<Act> list{
        {"a letter typed", [](QWidget* b) { keys(b, {{Qt::Key_End, kNone}, {Qt::Key_X, kNone}}); }},
        {"Ctrl+K", [](QWidget* b) { keys(b, {{Qt::Key_Home, kNone}, {Qt::Key_K, kCtrl}}); }},
        {"Ctrl+Backspace", [](QWidget* b) { keys(b, {{Qt::Key_End, kNone}, {Qt::Key_Backspace, kCtrl}}); }},
        {"Ctrl+Delete", [](QWidget* b) { keys(b, {{Qt::Key_Home, kNone}, {Qt::Key_Delete, kCtrl}}); }},
        {"Shift+Delete", [](QWidget* b) { keys(b, {{Qt::Key_A, kCtrl}, {Qt::Key_Delete, kShift}}); }},
        {"Backspace", [](QWidget* b) { keys(b, {{Qt::Key_End, kNone}, {Qt::Key_Backspace, kNone}}); }},
        {"Delete", [](QWidget* b) { keys(b, {{Qt::Key_Home, kNone}, {Qt::Key_Delete, kNone}}); }},
        {"Ctrl+V", [](QWidget* b) {
             // Set here and not taken as found, because earlier cuts and copies leave their own
             // text on the clipboard.
             QGuiApplication::clipboard()->setText(QStringLiteral("Q"));
             keys(b, {{Qt::Key_End, kNone}, {Qt::Key_V, kCtrl}});
         }},
        {"paste from the context menu", [](QWidget* b) {
             // With an empty clipboard the "Paste" entry would be disabled and the act would fail
             // before pasting.
             QGuiApplication::clipboard()->setText(QStringLiteral("Q"));
             keys(b, {{Qt::Key_End, kNone}});
             context_menu_entry(b, QStringLiteral("Paste"));
             // Back from the menu, the caret stays after the pasted text; nothing is selected.
             QCoreApplication::processEvents();
             if (auto* line = qobject_cast<QLineEdit*>(b))
                 EXPECT_FALSE(line->hasSelectedText());
         }},
        {"delete from the context menu", [](QWidget* b) {
             // "Delete" and "Cut" in the menu are enabled only while something is selected, hence
             // Ctrl+A first.
             keys(b, {{Qt::Key_A, kCtrl}});
             context_menu_entry(b, QStringLiteral("Delete"));
         }},
        {"cut from the context menu", [](QWidget* b) {
             keys(b, {{Qt::Key_A, kCtrl}});
             context_menu_entry(b, QStringLiteral("Cut"));
         }},
        {"text dropped", [](QWidget* b) { drop_text(b, QStringLiteral("D")); }},
        {"an input method's text", [](QWidget* b) {
             keys(b, {{Qt::Key_End, kNone}});
             // Text committed without composing first.
             input_method(b, {}, QString::fromUtf8("ü"));
         }},
    };
    return list;
}

// Looks: each leaves the text as it is.
const std::vector<Act>& looks()
{
    // These run one after the other in a single session, so their order counts. The undo look
    // needs a box in which nothing has been edited since the file was loaded. Tab must move on
    // from a text box as well, where a plain QPlainTextEdit would insert a tab character.
    static const std::vector<Act> list{
        {"arrows", [](QWidget* b) {
             keys(b, {{Qt::Key_Left, kNone}, {Qt::Key_Right, kNone}, {Qt::Key_Left, kShift}, {Qt::Key_Right, kCtrl},
                      {Qt::Key_Down, kNone}, {Qt::Key_Up, kNone}});
         }},
        {"Home, End", [](QWidget* b) {
             keys(b, {{Qt::Key_Home, kNone}, {Qt::Key_End, kShift}, {Qt::Key_End, kNone}, {Qt::Key_Home, kShift}});
         }},
        {"page keys", [](QWidget* b) { keys(b, {{Qt::Key_PageDown, kNone}, {Qt::Key_PageUp, kNone}}); }},
        {"Ctrl+C, Ctrl+A, Insert", [](QWidget* b) {
             keys(b, {{Qt::Key_A, kCtrl}, {Qt::Key_C, kCtrl}, {Qt::Key_Insert, kCtrl}, {Qt::Key_Insert, kNone}});
         }},
        {"copy and select all from the context menu", [](QWidget* b) {
             // End drops the selection left by an earlier look; "Copy" then works on the selection
             // that "Select All" has just made.
             keys(b, {{Qt::Key_End, kNone}});
             context_menu_entry(b, QStringLiteral("Select All"));
             context_menu_entry(b, QStringLiteral("Copy"));
         }},
        {"function keys", [](QWidget* b) {
             // F6, F7 and F8 are not among these: from the grid they change the table, and they
             // stand in grid_edits.
             keys(b, {{Qt::Key_F2, kNone}, {Qt::Key_F4, kNone}, {Qt::Key_F9, kNone}, {Qt::Key_F12, kNone}});
         }},
        {"undo and redo with nothing to take back",
         [](QWidget* b) { keys(b, {{Qt::Key_Z, kCtrl}, {Qt::Key_Y, kCtrl}, {Qt::Key_Z, kCtrl | kShift}}); }},
        {"an input method still composing", [](QWidget* b) {
             keys(b, {{Qt::Key_End, kNone}});
             input_method(b, QStringLiteral("u"), {});
             // Ends the composition without a commit. Otherwise the unfinished "u" would still
             // hang at the caret when the next look starts.
             input_method(b, {}, {});
         }},
        {"Ctrl+K, Delete at the end", [](QWidget* b) {
             // End reaches only the end of the caret's own line. In a text box of several lines
             // that is the end of the text because the "Select All" before it left the caret on
             // the last line; placed earlier in the list, Delete would join two lines and count as
             // an edit.
             keys(b, {{Qt::Key_End, kNone}, {Qt::Key_K, kCtrl}, {Qt::Key_Delete, kNone}, {Qt::Key_Delete, kCtrl}});
         }},
        {"Tab", [](QWidget* b) { keys(b, {{Qt::Key_Tab, kNone}}); }},
    };
    return list;
}

// The grid's looks and the row commands that change the table.
const std::vector<Act>& grid_looks()
{
    static const std::vector<Act> list{
        {"arrows", [](QWidget* g) { keys(g, {{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}, {Qt::Key_Up, kNone}}); }},
        {"Home, End, page keys", [](QWidget* g) {
             keys(g, {{Qt::Key_End, kNone}, {Qt::Key_Home, kNone}, {Qt::Key_PageDown, kNone}, {Qt::Key_PageUp, kNone}});
         }},
        {"Ctrl+C, Ctrl+A", [](QWidget* g) { keys(g, {{Qt::Key_C, kCtrl}, {Qt::Key_A, kCtrl}}); }},
        {"Enter: the row into the command line", [](QWidget* g) { keys(g, {{Qt::Key_Return, kNone}}); }},
        {"function keys", [](QWidget* g) { keys(g, {{Qt::Key_F2, kNone}, {Qt::Key_F9, kNone}}); }},
        {"Tab", [](QWidget* g) { keys(g, {{Qt::Key_Tab, kNone}}); }},
    };
    return list;
}

// Row commands, each run in a session of its own that starts on the first row. That row can move
// down at once but not up, so F7 steps down one row first. At least two filled rows are needed for
// a move to change anything.
const std::vector<Act>& grid_edits()
{
    static const std::vector<Act> list{
        {"F6 (delete the row)", [](QWidget* g) { keys(g, {{Qt::Key_F6, kNone}}); }},
        {"F7 (row up)", [](QWidget* g) { keys(g, {{Qt::Key_Down, kNone}, {Qt::Key_F7, kNone}}); }},
        {"F8 (row down)", [](QWidget* g) { keys(g, {{Qt::Key_F8, kNone}}); }},
    };
    return list;
}

// A box of an editor. `command_line`: filled from the grid's first row (Enter in the grid);
// `enter` is how Enter counts there: an edit (a line break), a look, or neither (it runs a command).
enum class Enter { Edits, Looks, Command };
struct Box {
    const char* what;
    // Finds the box in the editor just opened; a new window comes up for each session, so no
    // widget pointer can be kept here.
    std::function<QWidget*(QWidget*)> get;
    bool command_line = false;
    // A box marked Command gets no Enter from the test at all: neither the Enter edit nor the
    // Enter look is run on it.
    Enter enter = Enter::Looks;
    // Undo after "Neu" (answered as the editor's `settle`) brings text back or takes it away.
    bool undo = true;
};

// Turns a getter of one editor class into a function on a plain QWidget, so boxes of different
// editors and widget types fit in one list. If the window is of another class the result is null.
template <class Editor, class Widget>
std::function<QWidget*(QWidget*)> box(Widget* (Editor::*get)() const)
{
    return [get](QWidget* e) -> QWidget* {
        auto* f = qobject_cast<Editor*>(e);
        return f ? static_cast<QWidget*>((f->*get)()) : nullptr;
    };
}

// Reads the editor's own mark, which the test compares with what closing the editor then asks.
template <class Editor>
bool changed_of(QWidget* e)
{
    auto* f = qobject_cast<Editor*>(e);
    return f && f->changed();
}

// The cast is not checked, so e must really be an Editor. Each case therefore pairs this with the
// form its opener brings up.
template <class Editor>
const FileMenu& menu_of(QWidget* e)
{
    return qobject_cast<Editor*>(e)->file_actions();
}

// All that a session needs to drive one kind of editor. The members that reach into the window are
// functions taking the editor, since each session works on a new one.
struct EditorCase {
    const char* what;
    std::function<QPushButton*()> opener;
    QString file;       // opened with "Öffnen", so that every box holds text
    QString open_title; // of the open dialog
    std::function<const FileMenu&(QWidget*)> menu;
    std::function<bool(QWidget*)> changed;
    // Empty for an editor without a grid. Such a case must have no box marked command_line,
    // because the session would call this to fill it.
    std::function<QTableView*(QWidget*)> grid;
    // "Neu" answered so: the mark cleared, the boxes keep an undo history.
    QMessageBox::StandardButton settle;
    std::vector<Box> boxes;
    QString title; // of the close question
};

} // namespace

// Every editor that asks "… Daten geändert" (opened as the main window opens it, a file of its
// kind opened with "Öffnen" so that every box holds text): any edit of a box's text, whatever
// key, menu, drop or input method made it, and undo after "Neu" asks on closing; keys and menu
// entries that move, select or copy, function keys and the grid's row keys that only look ask
// nothing, checked after every act.
TEST_F(UserMeetsEditors, EveryEditAsksAndNoLookDoes)
{
    ASSERT_TRUE(start({write_project(folder, catalogue_types(folder.catalogue_file()))}));
    // Has to outlive all sessions, which open the same files again and again; the directory is
    // removed with its contents when the test ends.
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QDir dir(files.path());

    MacroEditorData macro;
    macro.name = QStringLiteral("Licht an");
    macro.kategorie = QStringLiteral("Licht");
    macro.infotext = QStringLiteral("Alle Lampen\r\nim Haus");
    // Row 0 is the one Enter loads later, so both its parts must hold text. The second row gives
    // F7 and F8 a neighbour to swap with.
    macro.rows[0] = {QStringLiteral("Lampe eins"), QStringLiteral("MACRO [12] 1~")};
    macro.rows[1] = {QStringLiteral("Lampe zwei"), QStringLiteral("MACRO [12] 2~")};
    const QString macro_file = dir.filePath(QStringLiteral("Licht.MAC"));
    ASSERT_TRUE(MAC_Datei_speichern(macro_file, macro).ok());

    EmailFileContent mail;
    mail.name = QStringLiteral("Alarm");
    mail.server = QStringLiteral("mail.example");
    mail.sender = QStringLiteral("haus@example");
    mail.recipient = QStringLiteral("ich@example");
    mail.from = mail.sender;
    mail.to = mail.recipient;
    mail.subject = QStringLiteral("Alarm im Haus");
    mail.date = QStringLiteral("01.02.2026");
    // Eleven lines, "Zeile 1 des Textes" to "Zeile 11 des Textes", give the arrows and page keys
    // lines to travel over.
    for (int i = 1; i <= 11; ++i)
        mail.text += QStringLiteral("Zeile %1 des Textes\r\n").arg(i);
    const QString mail_file = dir.filePath(QStringLiteral("Alarm.CML"));
    ASSERT_TRUE(EML_Datei_speichern(mail_file, mail).ok());

    // The vector has the full kEibRows entries, of which only the first three are filled. The loop
    // counts from 0 and the texts from 1, so index 0 holds "Licht 1" and "MACRO [12] 1~".
    std::vector<EibRow> eib_rows(kEibRows);
    for (int r = 0; r < 3; ++r) {
        eib_rows[size_t(r)][1] = QStringLiteral("Licht %1").arg(r + 1);
        eib_rows[size_t(r)][3] = QStringLiteral("MACRO [12] %1~").arg(r + 1);
        eib_rows[size_t(r)][4] = QStringLiteral("9");
        eib_rows[size_t(r)][5] = QStringLiteral("10");
    }
    const QString eib_file = dir.filePath(QStringLiteral("Haus.EIB"));
    ASSERT_TRUE(EIB_Datei_speichern(eib_file, {QStringLiteral("Haus"), QStringLiteral("3"), QStringLiteral("Info"), {}},
                                    eib_rows)
                    .ok());

    // Holds just the three filled rows, appended one by one, unlike the EIB vector with its full
    // size. For r = 2 the row gets "Zeile 2" and "MACRO [12] 2~".
    std::vector<RinRow> rin_rows;
    for (int r = 1; r <= 3; ++r) {
        RinRow row;
        row[1] = QStringLiteral("Zeile %1").arg(r);
        row[3] = QStringLiteral("MACRO [12] %1~").arg(r);
        row[4] = QStringLiteral("06");
        row[5] = QStringLiteral("1");
        row[6] = row[9] = row[23] = row[24] = QStringLiteral("0");
        row.marker = RinMarker::Single;
        rin_rows.push_back(row);
    }
    const QString rin_file = dir.filePath(QStringLiteral("Acme.RIN"));
    ASSERT_TRUE(RIN_Datei_speichern(rin_file,
                                    {QStringLiteral("Acme"), QStringLiteral("RS-232"), QStringLiteral("AV 1"),
                                     QStringLiteral("Info"), QStringLiteral("Audio")},
                                    rin_rows)
                    .ok());

    // The Enter setting differs between similar boxes. In the EIB info text and the e-mail text
    // Enter breaks the line and is an edit; in the info texts of the macro and response editors it
    // keeps the default and must change nothing. The last false in a box skips its undo session.
    const std::vector<EditorCase> cases{
        {"macro", [&] { return system_with_properties() ? w()->PROPERTY_Neu(1) : nullptr; }, macro_file,
         QStringLiteral("Kavelo Macro Datei laden"), menu_of<MAC_MainForm>, changed_of<MAC_MainForm>,
         [](QWidget* e) { return static_cast<QTableView*>(qobject_cast<MAC_MainForm*>(e)->grid()); }, QMessageBox::No,
         {{"name", box<MAC_MainForm, QLineEdit>(&MAC_MainForm::name_box)},
          {"info text", box<MAC_MainForm, QPlainTextEdit>(&MAC_MainForm::info_box)},
          {"short description", box<MAC_MainForm, QLineEdit>(&MAC_MainForm::kommandobez_box), true},
          {"command line", box<MAC_MainForm, QLineEdit>(&MAC_MainForm::syntax_box), true, Enter::Command}},
         QStringLiteral("Makro Daten geändert")},
        {"e-mail", [&] { return system_with_properties() ? w()->PROPERTY_Neu(0) : nullptr; }, mail_file,
         QStringLiteral("E-Mail Datei laden"), menu_of<email_Form>, changed_of<email_Form>, nullptr, QMessageBox::No,
         {{"name", box<email_Form, QLineEdit>(&email_Form::name_box)},
          {"subject", box<email_Form, QLineEdit>(&email_Form::subject_box)},
          {"recipient", box<email_Form, QLineEdit>(&email_Form::rcptto_box)},
          {"text", box<email_Form, QPlainTextEdit>(&email_Form::text_box), false, Enter::Edits}},
         QStringLiteral("Email Daten geändert")},
        {"EIB table", [&] { return new_port_file(QStringLiteral("EIB"), false); }, eib_file,
         QStringLiteral("Kavelo EIB Datei laden"), menu_of<EIB_MainForm>, changed_of<EIB_MainForm>,
         [](QWidget* e) { return qobject_cast<EIB_MainForm*>(e)->grid(); }, QMessageBox::Yes,
         {{"project name", box<EIB_MainForm, QLineEdit>(&EIB_MainForm::name_box), false, Enter::Looks, false},
          {"info text", box<EIB_MainForm, QPlainTextEdit>(&EIB_MainForm::info_box), false, Enter::Edits, false},
          {"short description", box<EIB_MainForm, QLineEdit>(&EIB_MainForm::short_name_box), true},
          {"command line", box<EIB_MainForm, QLineEdit>(&EIB_MainForm::syntax_box), true, Enter::Command}},
         QStringLiteral("EIB Daten geändert")},
        {"response table", [&] { return new_port_file(QStringLiteral("RSC"), true); }, rin_file,
         QStringLiteral("Kavelo BIDI Datei laden"), menu_of<BIDI_MainForm>, changed_of<BIDI_MainForm>,
         [](QWidget* e) { return qobject_cast<BIDI_MainForm*>(e)->grid(); }, QMessageBox::Yes,
         {{"maker", box<BIDI_MainForm, QLineEdit>(&BIDI_MainForm::maker_box), false, Enter::Looks, false},
          {"info text", box<BIDI_MainForm, QPlainTextEdit>(&BIDI_MainForm::info_box), false, Enter::Looks, false},
          {"command line", box<BIDI_MainForm, QLineEdit>(&BIDI_MainForm::syntax_box), true, Enter::Command}},
         QStringLiteral("BIDI-Daten geändert")},
    };

    // Opens the editor and in it its file, fills the command line from the first row, runs
    // `act` on the box (or the grid), checks the mark and closes: a question only when `asks`.
    const auto session = [&](const EditorCase& c, const Box* b, const std::string& trace,
                             const std::function<bool(QWidget* editor, QWidget* target)>& act) {
        QPushButton* opener = c.opener();
        // A failed ASSERT leaves only this lambda, so the loops below go on with the next session.
        ASSERT_TRUE(opener) << trace;
        auto script = std::make_shared<ScriptedResponder>();
        // The open dialog is the one prompt known in advance. The close question is added later,
        // once the act has shown whether there should be one.
        script->expect_file(c.open_title, c.file);
        ScopedResponder guard(script);
        bool seen = false;
        bool closed = false;
        bool asks = false;
        on_next_modal<QWidget>(
            [&](QWidget* e) {
                // Names the session in failures from helpers that print no trace of their own,
                // such as context_menu_entry.
                SCOPED_TRACE(trace);
                // A widget gets the keyboard focus only in the active window, so without this the
                // setFocus() calls below might have no effect.
                QApplication::setActiveWindow(e);
                // A new EIB table proposes the project's name, unmarked.
                if (auto* eib = qobject_cast<EIB_MainForm*>(e))
                    EXPECT_EQ(eib->name_box()->text(), QStringLiteral("Katalog"));
                // Loading fills the boxes from code, and that must not count as a change by the
                // user.
                c.menu(e).open->trigger();
                EXPECT_FALSE(c.changed(e)) << trace << ": marked by opening the file";
                // A null b means a session on the grid itself. The e-mail case has no grid, but it
                // has no grid session and no command line box either, so c.grid is not called for
                // it.
                if (!b || b->command_line) {
                    QTableView* grid = c.grid(e);
                    grid->setFocus();
                    QTest::keyClick(grid, Qt::Key_Return);
                    EXPECT_FALSE(c.changed(e)) << trace << ": marked by loading the row";
                }
                QWidget* target = b ? b->get(e) : c.grid(e);
                // An empty box would make Delete, Cut and the like do nothing, and the edits would
                // then prove nothing.
                if (auto* line = qobject_cast<QLineEdit*>(target))
                    EXPECT_FALSE(line->text().isEmpty()) << trace;
                if (auto* text = qobject_cast<QPlainTextEdit*>(target))
                    EXPECT_FALSE(text->toPlainText().isEmpty()) << trace;
                target->setFocus();
                QCoreApplication::processEvents(); // what taking the focus does, done
                // The act itself says whether it changed something, and both the mark and the
                // close question are held to that answer.
                asks = act(e, target);
                EXPECT_EQ(c.changed(e), asks) << trace;
                // Added to the script already in use, just before close() needs it. When nothing
                // was changed it is left out, and a question then fails.
                if (asks)
                    script->expect_question(QString(), QMessageBox::No);
                closed = e->close();
            },
            &seen);
        opener->click();
        EXPECT_TRUE(seen) << trace << ": no editor";
        EXPECT_TRUE(closed) << trace;
        EXPECT_TRUE(script->all_used()) << trace << ": " << script->unused().toStdString();
        const QList<PromptRequest>& prompts = script->seen();
        // The open dialog is always the first prompt, so a change makes two and a look leaves one.
        ASSERT_EQ(prompts.size(), asks ? 2 : 1) << trace << ": " << prompts.value(1).text.toStdString();
        if (asks)
            EXPECT_EQ(prompts.last().title, c.title) << trace;
    };

    for (const EditorCase& c : cases) {
        for (const Box& b : c.boxes) {
            const std::string where = std::string(c.what) + ", " + b.what + ": ";
            // One session per edit: the mark stays set once it is on, so an edit that fails to set
            // it would go unnoticed after one that did.
            for (const Act& edit : edits())
                session(c, &b, where + edit.what, [&](QWidget*, QWidget* box) {
                    const QString before = text_of(box);
                    edit.run(box);
                    // Ctrl+K edits where the platform binds it (X11, KDE, GNOME), elsewhere nothing.
                    const bool edited = text_of(box) != before;
                    // Ctrl+K is the one edit allowed to leave the text alone, and only where the
                    // platform does not bind it. The real outcome is returned, so in that case the
                    // session expects no question.
                    EXPECT_TRUE(edited || (std::string(edit.what) == "Ctrl+K" && !ctrl_k_bound())) << where << edit.what;
                    return edited;
                });
            if (b.enter == Enter::Edits)
                session(c, &b, where + "Enter", [&](QWidget*, QWidget* box) {
                    // No text is compared here; that Enter counted as an edit shows in the mark
                    // and the question that the session checks.
                    keys(box, {{Qt::Key_Return, kNone}});
                    return true;
                });
            if (b.undo)
                session(c, &b, where + "undo after \"Neu\"", [&](QWidget* e, QWidget* box) {
                    // Typing a letter first marks the editor, so that "Neu" has entered data to
                    // ask about, and gives the box something to undo.
                    keys(box, {{Qt::Key_End, kNone}, {Qt::Key_X, kNone}});
                    auto answer = std::make_shared<ScriptedResponder>();
                    answer->expect_question(QStringLiteral("Bereits eingegebene Daten löschen"), c.settle);
                    {
                        // A second responder answers only the question raised by "Neu". Its scope
                        // ends before the undo, so the close question goes to the session's script
                        // again and the count of two prompts there still holds.
                        ScopedResponder inner(answer);
                        c.menu(e).new_file->trigger();
                    }
                    EXPECT_TRUE(answer->all_used()) << where;
                    EXPECT_FALSE(c.changed(e)) << where << "still marked after \"Neu\"";
                    box->setFocus();
                    const QString before = text_of(box);
                    // "Neu" has cleared the mark but not the undo history, so Ctrl+Z still alters
                    // the text. The session then expects the mark to be back and closing to ask.
                    keys(box, {{Qt::Key_Z, kCtrl}});
                    EXPECT_NE(text_of(box), before) << where << "undo";
                    return true;
                });
            // The looks, one after the other in one session, the mark checked after each.
            session(c, &b, where + "looks", [&](QWidget* e, QWidget* box) {
                const QString before = text_of(box);
                for (const Act& look : looks()) {
                    // An earlier look such as Tab may have moved the focus away, so it is put back
                    // each time.
                    box->setFocus();
                    look.run(box);
                    // The mark is not cleared between looks, so after a failure the following ones
                    // fail too; the first one reported is the cause.
                    EXPECT_FALSE(c.changed(e)) << where << look.what;
                }
                if (b.enter == Enter::Looks) {
                    box->setFocus();
                    // Both the main Enter key and the one on the number pad, which Qt reports as
                    // two different keys.
                    keys(box, {{Qt::Key_Return, kNone}, {Qt::Key_Enter, kNone}});
                    EXPECT_FALSE(c.changed(e)) << where << "Enter";
                }
                // Catches a look that altered the text without setting the mark, which the checks
                // above would miss.
                EXPECT_EQ(text_of(box), before) << where;
                return false;
            });
        }
        // An empty function tests as false, so an editor without a grid is done after its boxes.
        if (!c.grid)
            continue;
        const std::string where = std::string(c.what) + ", grid: ";
        // With a null box the session presses Enter on the first row and then hands over the grid
        // as the target.
        session(c, nullptr, where + "looks", [&](QWidget* e, QWidget* grid) {
            for (const Act& look : grid_looks()) {
                grid->setFocus();
                look.run(grid);
                EXPECT_FALSE(c.changed(e)) << where << look.what;
            }
            return false;
        });
        // A session for each, so that every command starts from the freshly loaded table and an
        // unset mark.
        for (const Act& edit : grid_edits())
            session(c, nullptr, where + edit.what, [&](QWidget*, QWidget* grid) {
                edit.run(grid);
                // There is no text to compare in the grid, so the editor's mark and the close
                // question alone show that the table has changed.
                return true;
            });
    }
}

// The macro and e-mail lists, and the commands of the system page that use them.
#include "common/ini_file.h"
#include "common/language.h"
#include "studio/events/ui/email_form.h"
#include "studio/events/ui/event_list_form.h"
#include "studio/events/ui/event_openers.h"
#include "studio/events/ui/mac_main_form.h"
#include "events_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace kvl;
using namespace kvl::test;

namespace {

// Settings are read back from the ini file itself, so a check sees only what a window has really
// stored. The windows store their order and placement when they are destroyed, which is why the
// tests end a window's scope before calling ini().
class EventLists : public EventsFixture {
protected:
    QString ini(const QString& key) { return INI_lesen(ini_, "STUDIO_OPTIONS", key); }
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget. The row must exist and be scrolled into view, as the item is used without a
    // null check.
    static void click(EventListForm& l, int row)
    {
        QListWidgetItem* it = l.list()->item(row);
        QTest::mouseClick(l.list()->viewport(), Qt::LeftButton, {}, l.list()->visualItemRect(it).center());
    }
};

} // namespace

TEST_F(EventLists, NoFileGivesThePlaceholderAndNoChoice)
{
    for (const bool macro : {true, false}) {
        SCOPED_TRACE(macro);
        std::unique_ptr<EventListForm> l;
        if (macro)
            l = std::make_unique<MAC_ListForm>(ctx_);
        else
            l = std::make_unique<email_ListForm>(ctx_);
        activate(*l);
        // The placeholder is an ordinary list row, so a count of 1 does not mean that there is a
        // file to choose.
        ASSERT_EQ(l->list()->count(), 1);
        EXPECT_EQ(l->list()->item(0)->text(), macro ? "<<-keine Macro-Dateien vorhanden->>"
                                                    : "<<-keine Email-Dateien vorhanden->>");
        EXPECT_FALSE(l->ok_button()->isEnabled());
        EXPECT_FALSE(l->action_by_name()->isChecked());
        EXPECT_FALSE(l->action_by_number()->isChecked());
        click(*l, 0);
        EXPECT_TRUE(l->select_name().isEmpty());
        // A double click closes the window even on the placeholder. Callers therefore have to look
        // at the chosen name; a closed window alone does not mean that something was chosen.
        QTest::mouseDClick(l->list()->viewport(), Qt::LeftButton, {},
                           l->list()->visualItemRect(l->list()->item(0)).center());
        EXPECT_FALSE(l->isVisible());
        EXPECT_TRUE(l->select_name().isEmpty());
        l->action_by_name()->trigger(); // nothing to order
        EXPECT_FALSE(l->action_by_name()->isChecked());
        // Destroying the window writes its settings, so this must come before the ini file is
        // read.
        l.reset();
        // Neither order was checked: the number order is stored.
        EXPECT_EQ(ini(macro ? "MacList_Sortby" : "EmailList_Sortby"), "1");
    }
}

TEST_F(EventLists, OrdersChoicesAndTheKeptPlacement)
{
    // Three names to separate the orders: by name "Abend" and "abend" count as equal and fall back
    // to 2 before 9, with "Bad" last; by number the rows are 2, 5, 9.
    write_macro(project("12_5.mac"), "Bad");
    write_macro(project("12_2.mac"), "Abend");
    write_macro(project("12_9.mac"), "abend");
    {
        MAC_ListForm l(ctx_);
        activate(l);
        EXPECT_EQ(l.windowTitle(), "Makros :");
        EXPECT_TRUE(l.action_by_name()->isChecked()); // Sortby 0 in the settings
        ASSERT_EQ(l.list()->count(), 3);
        EXPECT_TRUE(l.list()->item(0)->text().startsWith("(2)\tAbend "));
        EXPECT_TRUE(l.list()->item(1)->text().startsWith("(9)\tabend "));
        // ok before a choice does nothing.
        l.ok_button()->click();
        EXPECT_TRUE(l.isVisible());
        // Row 2 of the name order is "Bad", the file with number 5.
        click(l, 2);
        EXPECT_EQ(l.MACRO_List_SelectName(), "12_5.mac");
        EXPECT_EQ(events_.Makro_Nr, 5);
        EXPECT_EQ(l.number_label()->text(), "5");
        // Another order: rebuilt, label cleared, the choice kept, nothing selected.
        l.action_by_number()->trigger();
        EXPECT_TRUE(l.action_by_number()->isChecked());
        EXPECT_FALSE(l.action_by_name()->isChecked());
        EXPECT_EQ(l.list()->item(0)->text(), "2\tAbend");
        EXPECT_EQ(l.list()->item(2)->text(), "9\tabend");
        EXPECT_TRUE(l.number_label()->text().isEmpty());
        // The stored choice and the visible selection are separate. After the rebuild the name is
        // still kept, but ok looks for a selected row and so leaves the window open.
        EXPECT_EQ(l.MACRO_List_SelectName(), "12_5.mac");
        EXPECT_TRUE(l.list()->selectedItems().isEmpty());
        l.ok_button()->click();
        EXPECT_TRUE(l.isVisible());
        // Sizes are stored at 15 units per pixel: 500 * 15 = 7500 and 300 * 15 = 4500, as checked
        // below.
        l.resize(500, 300);
        l.move(40, 60);
        // Abbrechen: no choice.
        l.cancel_button()->click();
        EXPECT_FALSE(l.isVisible());
        EXPECT_TRUE(l.MACRO_List_SelectName().isEmpty());
    }
    EXPECT_EQ(ini("MacList_Sortby"), "1");
    EXPECT_EQ(ini("MacList_Width"), "7500");
    EXPECT_EQ(ini("MacList_Height"), "4500");
    // The stored top is kept only to be compared with itself later, so no fixed value is assumed
    // for where the window really lands.
    const QString top = ini("MacList_Top");
    {
        MAC_ListForm l(ctx_);
        // Size, order and rows are already there after construction, before the window is shown.
        EXPECT_EQ(l.size(), QSize(500, 300));
        EXPECT_TRUE(l.action_by_number()->isChecked());
        EXPECT_EQ(l.list()->item(0)->text(), "2\tAbend");
        activate(l);
        l.resize(300, 200);
        l.showMaximized();
        // Lets the change to the maximised state reach the window before it is destroyed; the 300
        // x 200 set just before must not be stored either.
        QApplication::processEvents();
    }
    // Closed maximised: the keys keep their values.
    EXPECT_EQ(ini("MacList_Width"), "7500");
    EXPECT_EQ(ini("MacList_Top"), top);

    // The e-mail list: ok without a choice hides it with no result.
    write_email(project("12_3.cml"), "Post");
    email_ListForm e(ctx_);
    activate(e);
    EXPECT_EQ(e.windowTitle(), "Emails :");
    // Unlike the macro list, which stays open here, the e-mail list closes on ok without a choice.
    // An empty name then means the same as a cancel.
    e.ok_button()->click();
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(e.EMAIL_List_SelectName().isEmpty());
}

TEST_F(EventLists, FilesNotNamedByTheirNumberOpenUnderTheFirstFreeNumberAndAreDeletedAsThemselves)
{
    // The name order gives the rows used below: "Null" 0, "Null-Sieben" 1, "Sieben" 2.
    write_macro(project("12_7.mac"), "Sieben");
    write_macro(project("12_07.mac"), "Null-Sieben");
    write_macro(project("12_0.mac"), "Null");
    write_email(project("12_0.cml"), "Null");
    write_email(project("12_Alarm.cml"), "Alarm");

    MAC_ListForm l(ctx_);
    activate(l);
    ASSERT_EQ(l.list()->count(), 3);
    ASSERT_TRUE(l.list()->item(1)->text().startsWith("(7)\tNull-Sieben"));
    click(l, 1);
    EXPECT_EQ(l.MACRO_List_SelectName(), "12_07.mac");
    // Number 0 is taken by 12_0.mac, so 1 is the first free one. The label still shows the 7 read
    // from the file name, so label and Makro_Nr may differ.
    EXPECT_EQ(events_.Makro_Nr, 1); // not 7: "in Projekt" would replace 12_7.mac
    EXPECT_EQ(l.number_label()->text(), "7");
    click(l, 2);
    EXPECT_EQ(l.MACRO_List_SelectName(), "12_7.mac");
    // 12_7.mac is the plain spelling of its number and keeps it.
    EXPECT_EQ(events_.Makro_Nr, 7);

    email_ListForm e(ctx_);
    activate(e);
    ASSERT_EQ(e.list()->count(), 2);
    click(e, 0);
    EXPECT_EQ(e.EMAIL_List_SelectName(), "12_Alarm.cml");
    // The name has no digit and would read as 0, which belongs to 12_0.cml; the first free number
    // is 1.
    EXPECT_EQ(events_.Email_Nr, 1);

    // Delete through the list: the chosen file goes, 12_7.mac stays.
    auto choose = [](int row) {
        // Makes a handler that picks a row and confirms. The row is captured by value, because the
        // handler runs later, inside the command, when choose has long returned.
        return [row](EventListForm* list) {
            list->list()->setCurrentRow(row);
            list->ok_button()->click();
        };
    };
    // Handler and scripted answer are both set up before the command is called, since the command
    // returns only after the list and the question are done. Row 1 is again 12_07.mac.
    on_next_modal<MAC_ListForm>(choose(1));
    script().expect_question("Makro wirklich entfernen ?", QMessageBox::Yes);
    EXPECT_TRUE(delete_macro(ctx_, nullptr, 12));
    EXPECT_FALSE(QFileInfo::exists(project("12_07.mac")));
    EXPECT_TRUE(QFileInfo::exists(project("12_7.mac")));
    on_next_modal<email_ListForm>(choose(0));
    script().expect_question("Email wirklich entfernen ?", QMessageBox::No);
    // Answering No keeps the file and gives false; true is returned only where the file was really
    // removed.
    EXPECT_FALSE(delete_email(ctx_, nullptr, 12));
    EXPECT_TRUE(QFileInfo::exists(project("12_Alarm.cml")));
    on_next_modal<email_ListForm>(choose(0));
    script().expect_question("Email wirklich entfernen ?", QMessageBox::Yes);
    EXPECT_TRUE(delete_email(ctx_, nullptr, 12));
    EXPECT_FALSE(QFileInfo::exists(project("12_Alarm.cml")));
    EXPECT_TRUE(QFileInfo::exists(project("12_0.cml")));
    // A cancelled list ends the command.
    on_next_modal<MAC_ListForm>([](MAC_ListForm* list) { list->cancel_button()->click(); });
    // No question is scripted here: a cancelled list must end the command before it asks.
    EXPECT_FALSE(delete_macro(ctx_, nullptr, 12));
}

TEST_F(EventLists, NewAndLibraryCommandsTakeTheFirstFreeNumber)
{
    write_macro(project("12_0.mac"), "Null");
    write_macro(project("12_2.mac"), "Zwei");
    write_macro(QDir(folders_.MAC).filePath("Vorlage Ver_0.mac"), "Vorlage");
    // A leftover number from earlier work, which the command has to replace; 1 is the gap between
    // the existing 0 and 2.
    events_.Makro_Nr = 99;
    on_next_modal<MAC_MainForm>([this](MAC_MainForm* f) {
        EXPECT_EQ(events_.Makro_Nr, 1);
        // The target path is handed over although no such file exists yet, while the title stays
        // "-?-" until something is saved or loaded.
        EXPECT_EQ(f->MAC_LWPathFile_Uebergabe2, project("12_1.mac"));
        EXPECT_EQ(f->windowTitle(), "-?-");
        f->close();
    });
    EXPECT_TRUE(new_macro(ctx_, nullptr, 12));
    EXPECT_FALSE(QFileInfo::exists(project("12_1.mac"))); // written only by "in Projekt"

    // The new macro above was closed without saving, so 1 is still free and the library macro gets
    // it.
    script().expect_file("Kavelo Makro Datei wählen", QDir(folders_.MAC).filePath("Vorlage Ver_0.mac"));
    on_next_modal<MAC_MainForm>([](MAC_MainForm* f) {
        EXPECT_EQ(f->name_box()->text(), "Vorlage");
        f->file_actions().project->trigger();
        f->close();
    });
    EXPECT_TRUE(macro_from_library(ctx_, nullptr, 12));
    EXPECT_EQ(MAC_Datei_laden(project("12_1.mac"))->data.name, "Vorlage");
    // An empty path stands for a cancelled file dialog. The command then returns false and opens
    // no window, so no handler is registered.
    script().expect_file("Kavelo Makro Datei wählen", QString());
    EXPECT_FALSE(macro_from_library(ctx_, nullptr, 12));

    write_email(QDir(folders_.CML).filePath("Post Ver_0.cml"), "Post");
    script().expect_file("Kavelo E-Mail Datei wählen", QDir(folders_.CML).filePath("Post Ver_0.cml"));
    on_next_modal<email_Form>([](email_Form* f) {
        f->file_actions().project->trigger();
        f->close();
    });
    EXPECT_TRUE(email_from_library(ctx_, nullptr, 12));
    // The project had no e-mail file, so the library mail was saved under 0. That takes the
    // number, and the new e-mail below gets 1.
    EXPECT_EQ(read_email_name(project("12_0.cml")), "Post");
    on_next_modal<email_Form>([this](email_Form* f) {
        EXPECT_EQ(events_.Email_Nr, 1);
        f->close();
    });
    EXPECT_TRUE(new_email(ctx_, nullptr, 12));
}

TEST_F(EventLists, StartAndEndMacroFilesLiveOnlyWithARow)
{
    // Closed without saving: the header-only file is made and removed again.
    bool seen = false;
    on_next_modal<MAC_MainForm>(
        [&](MAC_MainForm* f) {
            // Checks inside a handler count only if it runs, so this flag is tested after the
            // command.
            seen = true;
            // The start and end macros use numbers above the ordinary range: 32001 for START and
            // 32002 for END, the same ones macro_project_file knows.
            EXPECT_EQ(events_.Makro_Nr, 32002);
            EXPECT_EQ(f->name_box()->text(), "Ende-Makro");
            EXPECT_EQ(f->windowTitle(), project("12_END.mac"));
            const auto head = read_macro_file(project("12_END.mac"));
            ASSERT_TRUE(head);
            EXPECT_EQ(head->header.Kategorie, "System-Start");
            EXPECT_EQ(head->rows.size(), 0u);
            f->close();
        });
    // The result is true even though the file is gone again afterwards, so it does not tell
    // whether a macro was saved.
    EXPECT_TRUE(edit_system_macro(ctx_, nullptr, 12, SystemMacro::End));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(QFileInfo::exists(project("12_END.mac")));

    // With one row saved "in Projekt" it stays.
    on_next_modal<MAC_MainForm>([](MAC_MainForm* f) {
        f->syntax_box()->setText("HALLO");
        // take_over turns the typed "HALLO" into a row; without it the save would find no command
        // line.
        f->take_over();
        f->file_actions().project->trigger();
        f->close();
    });
    EXPECT_TRUE(edit_system_macro(ctx_, nullptr, 12, SystemMacro::Start));
    // A header record and one row record.
    EXPECT_EQ(QFileInfo(project("12_START.mac")).size(), 2 * 273);

    script().expect_question("Start-Makro wirklich entfernen ?", QMessageBox::Yes);
    EXPECT_TRUE(delete_system_macro(ctx_, nullptr, 12, SystemMacro::Start));
    EXPECT_FALSE(QFileInfo::exists(project("12_START.mac")));
    // 12_END.mac was removed above when its window closed, so there is a message in place of the
    // question and the result is false.
    script().expect_message("Kein Ende-Makro vorhanden !!");
    EXPECT_FALSE(delete_system_macro(ctx_, nullptr, 12, SystemMacro::End));

    // From the library: saved "in Projekt" as the end macro.
    write_macro(QDir(folders_.MAC).filePath("Aus Ver_0.mac"), "Aus", {"MACRO [12] 4~"});
    script().expect_file("Kavelo Makro Datei wählen", QDir(folders_.MAC).filePath("Aus Ver_0.mac"));
    on_next_modal<MAC_MainForm>([](MAC_MainForm* f) {
        f->file_actions().project->trigger();
        f->close();
    });
    EXPECT_TRUE(system_macro_from_library(ctx_, nullptr, 12, SystemMacro::End));
    EXPECT_EQ(MAC_Datei_laden(project("12_END.mac"))->data.rows[0].syntax, "MACRO [12] 4~");
}

TEST_F(EventLists, LanguageTextsRelabelTheWindows)
{
    const QString lng = dir_.filePath("Test.lng");
    // Only some text numbers are filled, so that both cases can be seen: a number with a text
    // replaces the label, a missing one leaves the built-in German word.
    ASSERT_TRUE(write_file_bytes(lng, language_file_bytes({{68, "Macros :"},
                                                           {69, "Mails :"},
                                                           {60, "OK"},
                                                           {1087, "By name"},
                                                           {450, "Take over"},
                                                           {363, "into project"},
                                                           {459, "Row"},
                                                           {412, "Login required"}},
                                                          QStringLiteral("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN"),
                                                          1100)));
    // The file has to be open before the windows are built, as their labels are checked right
    // after construction without showing them.
    ASSERT_TRUE(Sprachdatei_oeffnen(lng));
    {
        MAC_ListForm l(ctx_);
        EXPECT_EQ(l.windowTitle(), "Macros :");
        EXPECT_EQ(l.ok_button()->text(), "OK");
        EXPECT_EQ(l.cancel_button()->text(), "Abbrechen"); // no text 61: the built-in one
        EXPECT_EQ(l.action_by_name()->text(), "By name");
        email_ListForm e(ctx_);
        EXPECT_EQ(e.windowTitle(), "Mails :");
        MAC_MainForm m(ctx_);
        // The key hint "(F5)" is added by the window and is not part of text 450, so a translation
        // must not repeat it.
        EXPECT_EQ(m.take_over_button()->text(), "Take over (F5)");
        EXPECT_EQ(m.file_actions().project->text(), "into project");
        EXPECT_EQ(m.file_actions().popup->actions().at(0)->text(), "into project");
        // The heading keeps its leading line break; only the word after it comes from the language
        // file.
        EXPECT_EQ(m.grid()->horizontalHeaderItem(0)->text(), "\nRow");
        email_Form f(ctx_);
        EXPECT_EQ(f.login_check()->text(), "Login required");
        EXPECT_EQ(f.windowTitle(), "-?-"); // the caption is not relabelled
    }
    // The open language file belongs to no object of this test, so it is closed by hand. Left
    // open, it would relabel the windows of tests that run later in the same process.
    Sprachdatei_schliessen();
}

// The e-mail editor window, offscreen, with scripted answers.
#include "studio/events/event_rules.h"
#include "studio/events/ui/email_form.h"
#include "studio/events/ui/event_list_form.h"
#include "studio/events/ui/event_openers.h"
#include "events_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace kvl;
using namespace kvl::test;

namespace {

// Adds a helper to the shared fixture that types a complete mail the way a user would.
class EmailEditor : public EventsFixture {
protected:
    // Return moves from box to box, and the focus checks pin that order. The result is an unsaved
    // mail without login, whose two-line text the first test counts and saves.
    static void fill(email_Form& f)
    {
        f.name_box()->setFocus();
        QTest::keyClicks(f.name_box(), "Alarm Keller");
        key(f.name_box(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), f.mailfrom_box());
        QTest::keyClicks(f.mailfrom_box(), "haus@example.de");
        key(f.mailfrom_box(), Qt::Key_Return);
        QTest::keyClicks(f.rcptto_box(), "ich@example.de");
        key(f.rcptto_box(), Qt::Key_Return);
        QTest::keyClicks(f.server_box(), "mail.example.de");
        key(f.server_box(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), f.login_check());
        key(f.login_check(), Qt::Key_Return); // login not ticked: on to "Von"
        EXPECT_EQ(QApplication::focusWidget(), f.from_box());
        // Focus is set by hand here because From and To are not typed; the first test expects them
        // to be filled from sender and recipient.
        f.subject_box()->setFocus();
        QTest::keyClicks(f.subject_box(), "Wasser");
        key(f.subject_box(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), f.text_box());
        QTest::keyClicks(f.text_box(), "Zeile 1");
        key(f.text_box(), Qt::Key_Return);
        QTest::keyClicks(f.text_box(), "Zeile 2");
    }
};

} // namespace

// Follows one mail through the project save, the library save and the save under a chosen name,
// then picks the project copy from the list and opens it again.
TEST_F(EmailEditor, TypedMailIsSavedInAllThreeWaysAndReopenedThroughTheList)
{
    email_Form f(ctx_);
    activate(f);
    EXPECT_EQ(f.windowTitle(), "-?-");
    EXPECT_EQ(f.date_label()->text(), QDate::currentDate().toString("dd.MM.yyyy"));
    fill(f);
    EXPECT_TRUE(f.changed());
    // Sender and recipient are copied into From and To.
    EXPECT_EQ(f.from_box()->text(), "haus@example.de");
    EXPECT_EQ(f.to_box()->text(), "ich@example.de");
    // A line break counts two.
    EXPECT_EQ(f.counter_label()->text(), "16");

    f.file_actions().project->trigger();
    const QString in_project = project("12_4.cml");
    ASSERT_TRUE(QFileInfo::exists(in_project));
    EXPECT_EQ(f.windowTitle(), in_project);
    EXPECT_FALSE(f.changed());
    const auto saved = read_email_file(in_project);
    ASSERT_TRUE(saved);
    // The file holds CR LF where the text box has a single line feed; the reopened window below
    // shows the line feed again.
    EXPECT_EQ(saved->text, "Zeile 1\r\nZeile 2");
    EXPECT_EQ(saved->subject, "Wasser");

    const QString version0 = QDir(folders_.CML).filePath("Alarm Keller Ver_0.cml");
    // The first library save generates the name with version 0 and only reports it.
    script().expect_message("automatisch generiert und gespeichert");
    f.file_actions().library->trigger();
    EXPECT_TRUE(QFileInfo::exists(version0));
    // Saving the same mail again finds version 0 in place. Answering No must end the save rather
    // than move on to a version 1.
    script().expect_question("Datei bereits vorhanden; trotzdem speichern ?", QMessageBox::No);
    f.file_actions().library->trigger();
    EXPECT_FALSE(QFileInfo::exists(QDir(folders_.CML).filePath("Alarm Keller Ver_1.cml")));

    const QString chosen = dir_.filePath("frei.cml");
    script().expect_file("Kavelo E-Mail Datei speichern", chosen);
    // The third entry of the popup menu asks for a file name, and the window title then follows
    // the chosen file.
    f.file_actions().popup->actions().at(2)->trigger();
    EXPECT_TRUE(QFileInfo::exists(chosen));
    EXPECT_EQ(f.windowTitle(), chosen);
    f.close();

    // The answer is registered first because the list is worked through during open_email_list. It
    // holds one entry although three files were saved, so the library copy and the freely named
    // one do not count.
    on_next_modal<email_ListForm>([](email_ListForm* l) {
        ASSERT_EQ(l->list()->count(), 1);
        l->list()->setCurrentRow(0);
        l->ok_button()->click();
    });
    EXPECT_EQ(open_email_list(ctx_, nullptr), "12_4.cml");
    EXPECT_EQ(events_.Email_Nr, 4);
    // The checks sit inside the callback and would pass unnoticed if no window opened, so shown
    // proves that it ran.
    bool shown = false;
    on_next_modal<email_Form>(
        [&](email_Form* e) {
            EXPECT_EQ(e->windowTitle(), in_project);
            EXPECT_EQ(e->name_box()->text(), "Alarm Keller");
            EXPECT_EQ(e->text_box()->toPlainText(), "Zeile 1\nZeile 2");
            EXPECT_EQ(e->file_name_label()->text(), "12_4.cml");
            EXPECT_FALSE(e->changed());
            e->close();
        },
        &shown);
    open_email_editor(ctx_, nullptr, in_project);
    EXPECT_TRUE(shown);
}

// Covers the fields that depend on the login box: their visibility, the order in which missing
// entries are reported, and what loading another file does to them.
TEST_F(EmailEditor, LoginFieldsAndThePassword)
{
    email_Form f(ctx_);
    activate(f);
    EXPECT_FALSE(f.user_box()->isVisible());
    EXPECT_FALSE(f.utf8_check()->isVisible());
    QTest::mouseClick(f.login_check(), Qt::LeftButton);
    EXPECT_TRUE(f.login_check()->isChecked());
    EXPECT_TRUE(f.changed());
    EXPECT_TRUE(f.user_box()->isVisible());
    EXPECT_TRUE(f.password_box()->isVisible());
    EXPECT_EQ(f.password_box()->echoMode(), QLineEdit::Password);
    // With login ticked, Return leads to the UTF-8 box; in fill(), where it is not ticked, it
    // leads to From.
    key(f.login_check(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.utf8_check());

    // The general fields are filled first so that the saves below get as far as the login entries.
    f.name_box()->setText("Mit Anmeldung");
    f.mailfrom_box()->setText("a@b");
    f.rcptto_box()->setText("c@d");
    f.server_box()->setText("mx");
    // The user name is asked for before the password, and each refused save puts the focus on the
    // box that is missing its entry.
    script().expect_message("Benutzername für SMTP-Anmeldung fehlt !");
    f.file_actions().project->trigger();
    EXPECT_EQ(QApplication::focusWidget(), f.user_box());
    f.user_box()->setText("konto");
    script().expect_message("Passwort für SMTP-Anmeldung fehlt !");
    f.file_actions().project->trigger();
    EXPECT_EQ(QApplication::focusWidget(), f.password_box());
    f.password_box()->setText("geheim");
    f.utf8_check()->setChecked(true);
    // No message is scripted for this save, as nothing is missing any more.
    f.file_actions().project->trigger();
    const auto back = read_email_file(project("12_4.cml"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->login);
    EXPECT_TRUE(back->utf8);
    EXPECT_EQ(back->password, "geheim"); // the controller reads it from the file

    // Reading a file without login hides the fields and keeps the UTF-8 box as it was.
    write_email(project("12_9.cml"), "Ohne");
    ASSERT_TRUE(f.EML_Datei_laden(project("12_9.cml")));
    EXPECT_FALSE(f.login_check()->isChecked());
    EXPECT_FALSE(f.user_box()->isVisible());
    EXPECT_TRUE(f.user_box()->text().isEmpty());
    EXPECT_TRUE(f.utf8_check()->isChecked());
    // Not an e-mail file: message 432, nothing taken over.
    write_macro(project("12_1.mac"), "Makro");
    script().expect_message("Dies ist keine Kavelo E-Mail Datei oder fehlerhaft !");
    EXPECT_FALSE(f.EML_Datei_laden(project("12_1.mac")));
    // The name still comes from the mail loaded before, so the refused file changed nothing.
    EXPECT_EQ(f.name_box()->text(), "Ohne");
}

// Checks the limit for typing, for a line break and for pasting, and that loading is exempt from
// it.
TEST_F(EmailEditor, TheTextStopsAt2400CharactersABreakCountingTwo)
{
    email_Form f(ctx_);
    activate(f);
    f.text_box()->setFocus();
    f.text_box()->setPlainText(QString(2397, 'a'));
    f.text_box()->moveCursor(QTextCursor::End);
    // 2397 + 2 = 2399, which leaves room for one character but not for a break.
    QTest::keyClicks(f.text_box(), "bc");
    EXPECT_EQ(f.counter_label()->text(), "2399");
    key(f.text_box(), Qt::Key_Return); // a break would make 2401
    EXPECT_EQ(f.counter_label()->text(), "2399");
    // The "d" fills the last place and the "e" is dropped, so the text ends in "bcd".
    QTest::keyClicks(f.text_box(), "de");
    EXPECT_EQ(f.counter_label()->text(), "2400");
    EXPECT_TRUE(f.text_box()->toPlainText().endsWith("bcd"));

    // Pasted text is cut where the limit is reached.
    f.text_box()->setPlainText(QString(2390, 'x'));
    QTextCursor c = f.text_box()->textCursor();
    c.setPosition(5);
    f.text_box()->setTextCursor(c);
    // 2390 characters leave room for 10: "0123" takes 4, the break 2 and "5678" the last 4.
    QGuiApplication::clipboard()->setText("0123\n56789ABCDEF");
    f.text_box()->paste();
    EXPECT_EQ(crlf_length(f.text_box()->toPlainText()), 2400);
    // The break is one character in the box, so the pasted part is 9 long and the tenth is the
    // first "x" behind the cursor.
    EXPECT_EQ(f.text_box()->toPlainText().mid(5, 10), "0123\n5678x");

    // A longer text read from a file stays whole.
    EmailFileContent m;
    m.name = "Lang";
    m.date = "01.01.2021";
    m.text = QString(3000, 'z');
    ASSERT_TRUE(EML_Datei_speichern(project("12_8.cml"), m));
    ASSERT_TRUE(f.EML_Datei_laden(project("12_8.cml")));
    EXPECT_EQ(f.text_box()->toPlainText().size(), 3000);
}

// New with the answer No starts another mail from the current one: sender and the like stay, while
// name, date and file number are renewed.
TEST_F(EmailEditor, NewAnsweredNoKeepsAllButNameAndDate)
{
    write_email(project("12_0.cml"), "Erste");
    events_.Email_Nr = 0;
    email_Form f(ctx_);
    // Set before activate() so that the window opens with this mail; the date checked next is the
    // file's, not today's.
    f.CML_LWPathFile_Uebergabe = project("12_0.cml");
    activate(f);
    EXPECT_EQ(f.date_label()->text(), "01.02.2020");
    script().expect_question("Bereits eingegebene Daten löschen ?", QMessageBox::No);
    f.file_actions().new_file->trigger();
    EXPECT_TRUE(f.name_box()->text().isEmpty());
    EXPECT_EQ(f.mailfrom_box()->text(), "a@b.de");
    EXPECT_EQ(f.date_label()->text(), QDate::currentDate().toString("dd.MM.yyyy"));
    // The number moves from 0 to 1, so the project save below writes 12_1.cml and leaves the first
    // mail untouched.
    EXPECT_EQ(events_.Email_Nr, 1);
    EXPECT_EQ(f.windowTitle(), "-?-");
    f.name_box()->setText("Zweite");
    f.file_actions().project->trigger();
    EXPECT_EQ(read_email_name(project("12_1.cml")), "Zweite");
    EXPECT_EQ(read_email_name(project("12_0.cml")), "Erste");

    // Closing with changes: Yes opens the save dialog and the window stays.
    QTest::keyClicks(f.subject_box(), "x");
    // The empty file name stands for a cancelled dialog: nothing is saved, so the close is refused
    // and the changes remain.
    script()
        .expect_question("Halt !!  Sollen diese Daten im CML-Format gespeichert werden ?", QMessageBox::Yes)
        .expect_file("Kavelo E-Mail Datei speichern", QString());
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.changed());
    // No gives up the changes, and the window closes without a file dialog.
    script().expect_question("Halt !!", QMessageBox::No);
    EXPECT_TRUE(f.close());
}

/*
 * Drives the dialogs that ask for a new project, page, button or leveler with key presses and
 * clicks, then checks what the fields settle on and what the dialog hands back. Each test builds
 * its own dialog and makes it the active window first, because typed keys and Enter's moves
 * between fields depend on real focus. Values are read both from the widgets and from the results
 * a caller would use, such as input() and name(). The last test opens a language file for the
 * whole program and has to close it again.
 */
#include "common/language.h"
#include "designer/core/ui/new_item_dialogs.h"
#include "testing/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

Designer_Optionen defaults()
{
    Designer_Optionen o;
    o.ED_DEV_Nr = 130;
    o.ED_DEV_IP = QStringLiteral(" 192.168.1.130 ");
    o.ED_SERV_IP = QStringLiteral("127.0.0.1");
    o.ED_SERV_PORT = QStringLiteral("8010");
    o.ED_PageWidth = 1024;
    o.ED_PageHeight = 768;
    o.ED_PageLeft = 5;
    o.ED_PageTop = 6;
    return o;
}

// Shows a dialog as the active window so that keys and focus reach it.
void show_active(QDialog& d)
{
    // A failed ASSERT leaves only this helper. The calling test goes on, already marked as failed,
    // and its later focus checks then say little.
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
}

// Types over the whole text (an empty text: the text is deleted).
void retype(QLineEdit* e, const QString& text)
{
    e->setFocus();
    QCoreApplication::processEvents(); // the field selects its text when it gets the focus
    // The selection makes the first key replace the old text, so a field is never empty between
    // the old and the new number. Keys arrive one by one, and the field's rules see each
    // intermediate text.
    e->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Backspace);
    else
        QTest::keyClicks(e, text);
}

} // namespace

TEST(NewProjectDialog, NumberFieldsKeepTheirRanges)
{
    // The options are kept in a local that outlives the dialog built from them.
    const Designer_Optionen o = defaults();
    Design_New_Project d(o);
    show_active(d);
    // Filled from the options when shown.
    EXPECT_EQ(d.DEV_Nr()->text(), QStringLiteral("130"));
    EXPECT_EQ(d.ownIPAddr()->text(), QStringLiteral("192.168.1.130"));
    EXPECT_EQ(d.Resolution(0)->text(), QStringLiteral("1024"));
    EXPECT_EQ(d.Resolution(3)->text(), QStringLiteral("6"));

    struct Case {
        QLineEdit* field;
        QString typed;
        QString shown;
    };
    // The rows run in order on one dialog, and the last row of each field leaves the value that
    // input() is checked for below: 71, 2101, 1234 and 1234. A device number above the range is
    // cut to 32000, while a port out of range falls back to 8010 instead of to the nearest limit.
    // A wrong letter is dropped and typing goes on, so 7a1 gives 71.
    const Case cases[] = {
        {d.DEV_Nr(), QString(), QStringLiteral("128")}, // emptied: 128 at once
        {d.DEV_Nr(), QStringLiteral("40000"), QStringLiteral("32000")},
        {d.DEV_Nr(), QStringLiteral("0"), QStringLiteral("128")},
        {d.DEV_Nr(), QStringLiteral("7a1"), QStringLiteral("71")},
        {d.Server_Port(), QStringLiteral("40000"), QStringLiteral("8010")},
        {d.Server_Port(), QStringLiteral("0"), QStringLiteral("8010")},
        {d.Server_Port(), QStringLiteral("2101"), QStringLiteral("2101")},
        {d.Resolution(0), QStringLiteral("12x34"), QStringLiteral("1234")},
        {d.Resolution(1), QStringLiteral("123456"), QStringLiteral("1234")}, // at most 4 characters
    };
    for (const Case& c : cases) {
        retype(c.field, c.typed);
        EXPECT_EQ(c.field->text(), c.shown) << c.typed.toStdString();
    }
    // setText puts the blanks in unchanged; input() is what trims them.
    d.Projektname()->setText(QStringLiteral("  Haus  "));
    // Index 0 of the style pair means no touch style, whereas index 1 of the mouse pair means a
    // visible mouse.
    d.Action_Style(0)->click();
    d.Action_Mouse(1)->click();
    const NewProjectInput in = d.input();
    EXPECT_EQ(in.name, QStringLiteral("Haus"));
    EXPECT_EQ(in.dev_nr, 71);
    EXPECT_EQ(in.server_port, 2101);
    EXPECT_FALSE(in.touch_style);
    EXPECT_TRUE(in.mouse_visible);
    EXPECT_EQ(in.page_width, 1234.0f);
    EXPECT_EQ(in.page_height, 1234.0f);
    EXPECT_EQ(in.page_left, 5.0f);
}

TEST(NewProjectDialog, IpFieldsRefuseABreakingChange)
{
    const Designer_Optionen o = defaults();
    Design_New_Project d(o);
    show_active(d);
    QLineEdit* ip = d.Server_IP();
    retype(ip, QStringLiteral("192,168,1,25"));
    EXPECT_EQ(ip->text(), QStringLiteral("192.168.1.25")); // "," becomes "."
    // The last part would become 256.
    QTest::keyClicks(ip, QStringLiteral("6"));             // part above 255
    EXPECT_EQ(ip->text(), QStringLiteral("192.168.1.25"));
    QTest::keyClicks(ip, QStringLiteral(".")); // a fifth part
    EXPECT_EQ(ip->text(), QStringLiteral("192.168.1.25"));
    QTest::keyClicks(ip, QStringLiteral("x "));
    EXPECT_EQ(ip->text(), QStringLiteral("192.168.1.25"));
    // In the middle: the typed character goes, the rest stays.
    ip->setCursorPosition(4);
    // At position 4 the 9 would give 192.9168.1.25, whose second part is above 255.
    QTest::keyClicks(ip, QStringLiteral("9"));
    EXPECT_EQ(ip->text(), QStringLiteral("192.168.1.25"));
    ip->setCursorPosition(3);
    // Deleting is checked by the same rule but leaves a valid address here: the 2 before the
    // cursor goes and 192 becomes 19.
    QTest::keyClick(ip, Qt::Key_Backspace);
    EXPECT_EQ(ip->text(), QStringLiteral("19.168.1.25"));
    // An empty part between two dots ends the check (as the original rule did).
    retype(ip, QStringLiteral("1..300"));
    EXPECT_EQ(ip->text(), QStringLiteral("1..300"));
}

TEST(NewProjectDialog, EnterMovesThroughTheFieldsAndCancelEmptiesTheName)
{
    const Designer_Optionen o = defaults();
    Design_New_Project d(o);
    show_active(d);
    d.Projektname()->setFocus();
    // The server's address and port are not on this way: Enter in the own address goes straight to
    // the first Resolution field.
    const QList<QWidget*> order{d.DEV_Nr(), d.ownIPAddr(), d.Resolution(0), d.Resolution(1), d.Resolution(2),
                                d.Resolution(3), d.ok_button()};
    for (QWidget* next : order) {
        // The key goes to whichever widget has the focus, so each step starts where the last one
        // really ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    EXPECT_TRUE(d.isVisible()); // Enter never closed it
    // From the server port, Enter joins the same way at the first Resolution field.
    QTest::keyClick(d.Server_Port(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.Resolution(0));

    d.Projektname()->setText(QStringLiteral("Haus"));
    d.cancel_button()->click();
    // An empty name is how a caller can tell that the dialog was cancelled, so both the field and
    // input() must lose it.
    EXPECT_TRUE(d.Projektname()->text().isEmpty());
    EXPECT_TRUE(d.input().name.isEmpty());
    // The close box counts as cancelled too.
    show_active(d);
    // The name is filled in again because the cancel above emptied it; without this the check
    // after close() would prove nothing.
    d.Projektname()->setText(QStringLiteral("Haus"));
    d.close();
    EXPECT_TRUE(d.name().isEmpty());
}

TEST(NewPageDialog, PopupSizeOnlyForPopups)
{
    Design_New_Page d;
    show_active(d);
    EXPECT_TRUE(d.Page_Style(0)->isChecked());
    // The size fields are locked for style 0 and open up with style 1, and the help number changes
    // along with the style.
    EXPECT_FALSE(d.Resolution(0)->isEnabled());
    EXPECT_EQ(d.help_context(), 15);
    d.Page_Style(1)->click();
    EXPECT_TRUE(d.Resolution(0)->isEnabled());
    EXPECT_TRUE(d.Resolution(1)->isEnabled());
    EXPECT_EQ(d.help_context(), 17);
    EXPECT_EQ(d.popup_width(), 200);
    EXPECT_EQ(d.popup_height(), 200);
    // The letter is dropped as in the project dialog: 3, then 3 again, 32 and 320.
    retype(d.Resolution(0), QStringLiteral("3a20"));
    EXPECT_EQ(d.popup_width(), 320);
    EXPECT_TRUE(d.popup());
    // Enter in the name goes to the create button.
    d.PageName()->setFocus();
    QTest::keyClick(d.PageName(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.ok_button());
    d.PageName()->setText(QStringLiteral("   "));
    d.ok_button()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Unlike the project's name, this one is not trimmed, and blanks do not stop the dialog from
    // being accepted.
    EXPECT_EQ(d.name(), QStringLiteral("   ")); // blanks are a name for the page's caller
}

TEST(NewElementDialogs, NameCreateAndSymbol)
{
    Design_New_Button b;
    show_active(b);
    QTest::keyClicks(b.ButtonName(), QStringLiteral("Licht"));
    QTest::keyClick(b.ButtonName(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), b.ok_button());
    b.ok_button()->click();
    EXPECT_EQ(b.name(), QStringLiteral("Licht"));
    EXPECT_EQ(b.ButtonName()->maxLength(), 60);

    Design_New_Leveler l;
    // The orientation is chosen before the dialog is shown. isVisible() is true only once the
    // window itself is visible, so the check on L_Vert needs show_active first.
    l.show_orientation(true);
    show_active(l);
    EXPECT_TRUE(l.L_Vert()->isVisible());
    EXPECT_FALSE(l.L_Horz()->isVisible());
    l.LevelerName()->setText(QStringLiteral("Volumen"));
    l.cancel_button()->click();
    // Cancel empties the name here too, even one set by code.
    EXPECT_TRUE(l.name().isEmpty());
}

TEST(NewItemDialogs, RelabelledWithTheirEndingsOnlyWithALanguageFile)
{
    {
        // Built before a language file is open, so it shows the built-in German texts.
        Design_New_Button plain;
        EXPECT_EQ(plain.windowTitle(), QStringLiteral("Neue Taste erstellen"));
        EXPECT_EQ(plain.ok_button()->text(), QStringLiteral("Taste erstellen"));
    }
    test::ProgramFolder folder;
    QMap<int, QString> texts;
    texts[756] = QStringLiteral("New button");
    texts[61] = QStringLiteral("Cancel");
    // The file has to be open before the next dialog is built. It holds only texts 756 and 61, so
    // a label without an entry must keep its built-in text.
    ASSERT_TRUE(Sprachdatei_oeffnen(folder.write_language_file(texts)));
    Design_New_Button en;
    EXPECT_EQ(en.windowTitle(), QStringLiteral("New button"));
    EXPECT_EQ(en.cancel_button()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(en.ok_button()->text(), QStringLiteral("Taste erstellen")); // no text 757
    // The open language file belongs to the program, not to this test; left open, it would relabel
    // dialogs built by later tests.
    Sprachdatei_schliessen();
}

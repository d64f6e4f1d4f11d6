/*
 * Drives the print dialog through its own widgets and checks two sides at once: what the dialog
 * shows and what it writes into the caller's Druck_Einstellungen. The dialog works on that record
 * directly from its constructor on, so each test declares the record before the dialog and can
 * read changes from it without closing anything. An empty printer list leaves the PDF entry alone
 * in the combo box, which keeps tests independent of the printers installed. Tests that lead to a
 * file choice or a message install a ScriptedResponder first, because the prompt appears in the
 * middle of the click or selection that causes it.
 */
#include "common/language.h"
#include "common/ui/print_setup.h"
#include "testing/test_support.h"
#include "common/ui/prompt.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

int pdf_index(const KVL_Studio_Drucken& d)
{
    // The entry's position depends on the number of printers, 0 with none and 1 behind a single
    // one, so it is looked up by text; findText gives -1 if it is absent.
    return d.DruckerListe()->findText(KVL_Studio_Drucken::pdf_entry_text());
}

} // namespace

// No printer installed: the PDF entry, the only one, is chosen, so printing can start at once.
TEST(PrintSetup, WithoutPrintersThePdfEntryIsChosenAndShowsA4)
{
    Druck_Einstellungen e;
    // An index outside the one-entry list, so that the 0 expected below has to come from the
    // constructor.
    e.Drucker = 3;
    KVL_Studio_Drucken d(e, {}, {});
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Drucken"));
    ASSERT_EQ(d.DruckerListe()->count(), 1);
    EXPECT_EQ(d.DruckerListe()->currentIndex(), pdf_index(d));
    EXPECT_EQ(d.DruckerListe()->currentText(), KVL_Studio_Drucken::pdf_entry_text());
    EXPECT_TRUE(d.DruckStarten()->isEnabled());
    EXPECT_TRUE(d.Hochformat()->isEnabled());
    EXPECT_TRUE(d.Querformat()->isEnabled());
    EXPECT_TRUE(d.Hochformat()->isChecked());
    EXPECT_EQ(d.DruckerRand_oben()->text(), QStringLiteral("10"));
    EXPECT_EQ(d.DruckerRand_links()->text(), QStringLiteral("10"));
    // The record is filled while the dialog is built, before any click. An empty Drucker_Name goes
    // with the PDF entry; the number is only its place in the list.
    EXPECT_EQ(e.Drucker, 0);
    EXPECT_TRUE(e.Drucker_Name.isEmpty());
    EXPECT_EQ(d.PaperWidth()->text(), QStringLiteral("210 mm"));
    EXPECT_EQ(d.PaperHeight()->text(), QStringLiteral("297 mm"));
    EXPECT_EQ(e.Breite, 210);
    EXPECT_EQ(e.Hoehe, 297);
    EXPECT_TRUE(d.DruckStarten()->isEnabled());
    EXPECT_TRUE(d.Querformat()->isEnabled());

    // Querformat swaps the shown width and height.
    QTest::mouseClick(d.Querformat(), Qt::LeftButton);
    // The record follows the click at once, not only when printing starts: 210 x 297 becomes 297 x
    // 210.
    EXPECT_EQ(e.Ausrichtung, 2);
    EXPECT_EQ(d.PaperWidth()->text(), QStringLiteral("297 mm"));
    EXPECT_EQ(d.PaperHeight()->text(), QStringLiteral("210 mm"));
    EXPECT_EQ(e.Breite, 297);
    EXPECT_EQ(e.Hoehe, 210);
    QTest::mouseClick(d.Hochformat(), Qt::LeftButton);
    EXPECT_EQ(e.Ausrichtung, 1);
    EXPECT_EQ(d.PaperWidth()->text(), QStringLiteral("210 mm"));
}

TEST(PrintSetup, MarginBoxesKeepDigitsUpTo30AndEnterMovesOn)
{
    // Keys arrive one at a time. For "45" the 4 is accepted and the 5 would make 45, above the
    // limit, so the box shows 30. Letters are dropped, and "09" keeps its zero because the text is
    // not rewritten as a number.
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"45", "30"}, {"30", "30"}, {"a7", "7"}, {"x", ""}, {"09", "09"}};
    Druck_Einstellungen e;
    KVL_Studio_Drucken d(e, {}, {});
    d.DruckerListe()->setCurrentIndex(pdf_index(d)); // enables "Ausdruck starten"
    // Keyboard focus can only be checked in a window that is shown and active.
    d.show();
    QApplication::setActiveWindow(&d);
    for (const Case& c : cases) {
        // Without this the keys would be added to the initial "10" or to the text of the case
        // before.
        d.DruckerRand_oben()->clear();
        QTest::keyClicks(d.DruckerRand_oben(), QString::fromLatin1(c.typed));
        EXPECT_EQ(d.DruckerRand_oben()->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    d.DruckerRand_oben()->setFocus();
    QTest::keyClick(d.DruckerRand_oben(), Qt::Key_Return);
    EXPECT_TRUE(d.DruckerRand_links()->hasFocus());
    EXPECT_TRUE(d.isVisible()); // Enter does not close the dialog
    QTest::keyClick(d.DruckerRand_links(), Qt::Key_Return);
    // The button can take the focus only while it is enabled, hence the choice of the PDF entry
    // above.
    EXPECT_TRUE(d.DruckStarten()->hasFocus());
}

TEST(PrintSetup, StartIntoPdfAsksForTheFileAndStoresTheMargins)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("projekt.pdf"));
    auto script = std::make_shared<ScriptedResponder>();
    // The second argument is the path that the scripted file choice hands back.
    script->expect_file(QString(), target);
    ScopedResponder guard(script);

    Druck_Einstellungen e;
    KVL_Studio_Drucken d(e, {}, {});
    d.DruckerListe()->setCurrentIndex(pdf_index(d));
    // setText fills the boxes without key strokes, so this checks the values stored at the start:
    // 45 is stored as 30 and an empty box as 0.
    d.DruckerRand_oben()->setText(QStringLiteral("45"));
    d.DruckerRand_links()->setText(QString());
    QTest::mouseClick(d.DruckStarten(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(e.Drucker, 0);
    EXPECT_EQ(e.Rand_oben, 30);
    EXPECT_EQ(e.Rand_links, 0);
    EXPECT_EQ(e.Pdf_Datei, target);
    // Shows that the file was really asked for during the click.
    EXPECT_TRUE(script->all_used());

    // The next opening resets the index and the margin boxes but preselects the PDF
    // entry, the current printer, with its orientation.
    e.Ausrichtung = 2;
    // Same record, new dialog: the stored margins 30 and 0 are not taken over into the boxes,
    // while the orientation set just above is.
    KVL_Studio_Drucken again(e, {}, {});
    EXPECT_EQ(again.DruckerListe()->currentIndex(), pdf_index(again));
    EXPECT_EQ(e.Drucker, 0);
    EXPECT_TRUE(again.Querformat()->isChecked());
    EXPECT_EQ(again.PaperWidth()->text(), QStringLiteral("297 mm"));
    EXPECT_EQ(again.DruckerRand_oben()->text(), QStringLiteral("10"));
}

TEST(PrintSetup, CancellingTheFileChoiceKeepsTheDialogOpen)
{
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_file(QString(), QString());
    ScopedResponder guard(script);
    Druck_Einstellungen e;
    KVL_Studio_Drucken d(e, {}, {});
    d.show();
    d.DruckerListe()->setCurrentIndex(pdf_index(d));
    QTest::mouseClick(d.DruckStarten(), Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    // The box shows 10, yet the record still holds 0: margins are stored only once a file has been
    // chosen.
    EXPECT_EQ(e.Rand_oben, 0);
    EXPECT_TRUE(e.Pdf_Datei.isEmpty());
}

TEST(PrintSetup, AbbrechenEscapeAndTheCloseBoxAllMeanNoPrinter)
{
    // Every pass needs a fresh dialog and record, since each way out closes the dialog.
    for (int way = 0; way < 3; ++way) {
        Druck_Einstellungen e;
        KVL_Studio_Drucken d(e, {}, {});
        d.show();
        d.DruckerListe()->setCurrentIndex(pdf_index(d));
        // Makes sure a printer was chosen beforehand, so the -1 below is written by leaving the
        // dialog.
        ASSERT_EQ(e.Drucker, 0);
        if (way == 0)
            QTest::mouseClick(d.Abbrechen(), Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
        EXPECT_EQ(e.Drucker, -1) << way;
        EXPECT_FALSE(d.isVisible()) << way;
    }
}

TEST(PrintSetup, APrinterThatRefusesShows929AndTheListGoesBack)
{
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Drucker nicht betriebsbereit !"));
    ScopedResponder guard(script);

    Druck_Einstellungen e;
    // A name the system does not know stands for a printer that refuses.
    KVL_Studio_Drucken d(e, {QStringLiteral("Kaputt 4711")}, {});
    EXPECT_EQ(d.DruckerListe()->count(), 2);
    d.DruckerListe()->setCurrentIndex(pdf_index(d));
    // With one printer ahead of it the PDF entry has index 1.
    ASSERT_EQ(e.Drucker, 1);
    // The message, its scripted answer and the return to the former entry all happen within this
    // call.
    d.DruckerListe()->setCurrentIndex(0);
    EXPECT_TRUE(script->all_used());
    // Must hold before the first element is read below.
    ASSERT_EQ(script->seen().size(), 1);
    EXPECT_EQ(script->seen()[0].title, QStringLiteral("Fehler"));
    EXPECT_EQ(script->seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(d.DruckerListe()->currentIndex(), 1);
    // The refused printer leaves no trace in the record: index, empty name and paper size are
    // still those of the PDF entry.
    EXPECT_EQ(e.Drucker, 1);
    EXPECT_TRUE(e.Drucker_Name.isEmpty());
    EXPECT_EQ(d.PaperWidth()->text(), QStringLiteral("210 mm"));
}

TEST(PrintSetup, AnUnknownDefaultPrinterPreselectsNothing)
{
    Druck_Einstellungen e;
    KVL_Studio_Drucken d(e, {QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("C"));
    // A default name missing from the list selects neither the first printer nor the PDF entry;
    // the user has to choose, and until then starting is disabled.
    EXPECT_EQ(d.DruckerListe()->currentIndex(), -1);
    EXPECT_EQ(e.Drucker, -1);
    EXPECT_TRUE(d.PaperWidth()->text().isEmpty());
    EXPECT_FALSE(d.DruckStarten()->isEnabled());
}

TEST(PrintSetup, LanguageTextsReplaceCaptionsWhereTheyAreNotEmpty)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("en.lng"));
    ASSERT_TRUE(test::write_file_bytes(
        file, test::language_file_bytes(
                  {{889, QStringLiteral("Print")}, {919, QStringLiteral("Start printing")}, {922, QString()}},
                  QStringLiteral("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN"), 930)));
    // Captions are fetched while the dialog is built, so the file must be open before the
    // constructor runs. It can be closed right afterwards, and has to be, since the open language
    // file is shared state that later tests would pick up.
    ASSERT_TRUE(Sprachdatei_oeffnen(file));
    Druck_Einstellungen e;
    KVL_Studio_Drucken d(e, {}, {});
    Sprachdatei_schliessen();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Print"));
    EXPECT_EQ(d.DruckStarten()->text(), QStringLiteral("Start printing"));
    // Text 922 is empty in the file, so the built-in caption stays.
    EXPECT_EQ(d.Querformat()->text(), QStringLiteral("Querformat"));
}

/*
 * Checks that captions of Qt controls are replaced by texts of the open language file and keep
 * their design text where the file offers none. There are two ways to do it: the relabel functions
 * change a control at once, while a TextRegistry first remembers controls with their text numbers
 * and changes them on apply. Both take the texts from the language open at that moment, so the
 * file has to be opened before relabelling or apply and may be closed right after.
 */
#include "common/language.h"
#include "common/ui/language_ui.h"
#include "common/ui/text_registry.h"
#include "testing/test_support.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// A window with one control of each kind that can be relabelled. The order of the members matters:
// window comes first because the others take it as parent, and menu comes before action, which is
// created from it. The window deletes its children, so the plain pointers need no cleanup.
struct Controls {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Abbrechen"), &window);
    QLabel* label = new QLabel(QStringLiteral("Projekt-Namen :"), &window);
    QGroupBox* group = new QGroupBox(QStringLiteral("Druckbereich"), &window);
    QMenu* menu = new QMenu(QStringLiteral("Projekt"), &window);
    QAction* action = menu->addAction(QStringLiteral("Speichern"));
    QTabWidget* tabs = new QTabWidget(&window);

    Controls()
    {
        window.setWindowTitle(QStringLiteral("Projekt"));
        // The tab widget takes over the page. This is its only tab, at index 0.
        tabs->addTab(new QWidget, QStringLiteral("Allgemein"));
    }
    // The numbers used here have to match the records the tests write into their language files.
    void relabel_all()
    {
        relabel_title(&window, 9);
        relabel(button, 61);
        relabel(label, 33);
        relabel(group, 70);
        relabel(menu, 71);
        relabel(action, 72);
        relabel_tooltip(button, 73);
        relabel_tab(tabs, 0, 74);
        relabel_tab(tabs, 5, 74); // no such tab: nothing happens
    }
};

} // namespace

TEST(Relabel, WithoutLanguageFileEveryControlKeepsItsDesignText)
{
    // The open language is shared by the whole program, so the test closes it instead of relying
    // on what ran before.
    Sprachdatei_schliessen();
    Controls c;
    c.relabel_all();
    EXPECT_EQ(c.window.windowTitle(), QStringLiteral("Projekt"));
    EXPECT_EQ(c.button->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(c.action->text(), QStringLiteral("Speichern"));
    // A control without a design tooltip must not get an empty or made-up one; it simply stays
    // without.
    EXPECT_TRUE(c.button->toolTip().isEmpty());
}

TEST(Relabel, TextsOfTheLanguageFileReplaceDesignTextsButBlankOnesDoNot)
{
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    // Number 33 holds only blanks, which counts as no text, so the label has to keep its German
    // caption.
    const QString lng = folder.write_language_file({{9, QStringLiteral("Project")},
                                                    {61, QStringLiteral("Cancel")},
                                                    {33, QStringLiteral("   ")},
                                                    {70, QStringLiteral("Print area")},
                                                    {71, QStringLiteral("Project")},
                                                    {72, QStringLiteral("Save")},
                                                    {73, QStringLiteral("Close without saving")},
                                                    {74, QStringLiteral("General")}});
    ASSERT_TRUE(Sprachdatei_oeffnen(lng));
    Controls c;
    c.relabel_all();
    // Closing before the checks shows that the controls hold the new texts themselves and do not
    // look them up later.
    Sprachdatei_schliessen();
    EXPECT_EQ(c.window.windowTitle(), QStringLiteral("Project"));
    EXPECT_EQ(c.button->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(c.label->text(), QStringLiteral("Projekt-Namen :")); // blank record
    EXPECT_EQ(c.group->title(), QStringLiteral("Print area"));
    EXPECT_EQ(c.menu->title(), QStringLiteral("Project"));
    EXPECT_EQ(c.action->text(), QStringLiteral("Save"));
    EXPECT_EQ(c.button->toolTip(), QStringLiteral("Close without saving"));
    EXPECT_EQ(c.tabs->tabText(0), QStringLiteral("General"));
}

TEST(TextRegistry, RemembersControlsOnceAndRelabelsThemSkippingDestroyedOnes)
{
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    // The file is only written here. It is opened further down, after the controls have been
    // remembered, so remembering cannot depend on an open language.
    const QString lng = folder.write_language_file({{9, QStringLiteral("Project")},
                                                    {61, QStringLiteral("Cancel")},
                                                    {33, QStringLiteral("   ")},
                                                    {72, QStringLiteral("Save")},
                                                    {73, QStringLiteral("Close without saving")},
                                                    {74, QStringLiteral("General")},
                                                    {75, QStringLiteral("Second")}});
    Controls c;
    auto* combo = new QComboBox(&c.window);
    combo->addItems({QStringLiteral("Erster"), QStringLiteral("Zweiter")});
    auto* gone = new QLabel(QStringLiteral("weg"), &c.window);
    // Declared before the registry because the callback stored there writes to it, and locals are
    // destroyed in reverse order.
    QString custom;
    TextRegistry texts;
    texts.remember_title(&c.window, 9);
    texts.remember(c.button, 61);
    texts.remember(c.label, 33);
    // The last argument is put in front of the text: "Save" becomes "  Save".
    texts.remember(c.action, 72, QStringLiteral("  "));
    texts.remember_tooltip(c.button, 73);
    texts.remember_tab(c.tabs, 0, 74);
    texts.remember_tab(c.tabs, 3, 74); // no such tab
    // Only entry 1 of the combo box is registered, so entry 0 has to keep "Erster".
    texts.remember_entry(combo, 1, 75);
    texts.remember(gone, 61);
    // For texts that belong to no control, the registry hands the text to a function. Number 75
    // also serves the combo entry, so one record can feed several targets.
    texts.remember_custom(75, [&custom](const QString& t) { custom = t; });
    // The registry still has an entry for this label. Both calls of apply below have to notice
    // that it is gone and skip it; using the old pointer would be undefined behaviour.
    delete gone;

    Sprachdatei_schliessen();
    texts.apply(); // no language file: design texts stay
    EXPECT_EQ(c.button->text(), QStringLiteral("Abbrechen"));

    ASSERT_TRUE(Sprachdatei_oeffnen(lng));
    // The second apply works on the same entries, so applying does not use them up, and a language
    // can be changed while the windows exist.
    texts.apply();
    Sprachdatei_schliessen();
    EXPECT_EQ(c.window.windowTitle(), QStringLiteral("Project"));
    EXPECT_EQ(c.button->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(c.label->text(), QStringLiteral("Projekt-Namen :"));
    EXPECT_EQ(c.action->text(), QStringLiteral("  Save"));
    EXPECT_EQ(c.button->toolTip(), QStringLiteral("Close without saving"));
    EXPECT_EQ(c.tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Erster"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Second"));
    EXPECT_EQ(custom, QStringLiteral("Second"));
}

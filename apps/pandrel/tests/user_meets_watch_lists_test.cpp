// The designer's Variablen-Überwachung as a user meets it: its system and variable lists show
// their entries whole.
#include <QListWidget>
#include <QScrollArea>
#include <QPushButton>
#include <QToolButton>
#include <QScrollBar>

#include "apps/pandrel/tests/pandrel_fixture.h"

using namespace kvl;
using test::wait_until;

namespace {

class UserMeetsWatchLists : public test::PandrelAssembled {};

// Where a list's entry is cut: "" when every row it shows is whole, in width and in height.
std::string cut_entries(QListWidget* list)
{
    const QRect shown = list->viewport()->rect();
    std::string cut;
    for (int r = 0; r < list->count(); ++r) {
        QListWidgetItem* it = list->item(r);
        const QRect rect = list->visualItemRect(it);
        if (!rect.intersects(shown))
            continue;
        if (rect.bottom() > shown.bottom())
            cut += "row " + std::to_string(r + 1) + " cut at the bottom; ";
        if (list->fontMetrics().horizontalAdvance(it->text()) > shown.width())
            cut += '"' + it->text().toStdString() + "\" wider than the list; ";
    }
    return cut;
}

} // namespace

// The lists of the watch panel at the window's default size and maximised, with the entries they
// start with and with a system found by a scan: no entry is wider than its list, no row shown is
// cut at the list's bottom.
TEST_F(UserMeetsWatchLists, TheWatchListsShowTheirEntriesWhole)
{
    ASSERT_TRUE(start({}));
    program->frame().run(DesignerCommand::Terminal);
    pandrel::KVL_Studio_Terminal* t = program->link()->terminal();
    ASSERT_TRUE(t);
    t->show_tab(1);
    for (const bool maximised : {false, true}) {
        if (maximised)
            t->showMaximized();
        for (QListWidget* list : {t->SystemListe(), t->VariableListe()}) {
            ASSERT_TRUE(wait_until([&] { return list->isVisible() && list->viewport()->height() > 0; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(cut_entries(list), "") << (maximised ? "maximised" : "default size");
            EXPECT_GT(list->viewport()->height(), list->sizeHintForRow(0)) << "more than one row";
        }
    }
    // A scan's answer adds a longer entry: the list widens for it.
    t->line_received("FIND_SYSTEM[12]..IP=192.168.100.200/Wohnzimmer Erdgeschoss\r\n");
    QListWidget* systems = t->SystemListe();
    ASSERT_TRUE(wait_until([&] { return systems->count() > 1; })) << "no system added";
    QCoreApplication::processEvents();
    EXPECT_EQ(cut_entries(systems), "");
}

// The terminal at its designed width (8800 twips, and the 587 pixels it has kept in front): the
// window takes it, and the watch panel, wider than that, scrolls across to each of its buttons,
// which is then shown whole; at the window's full width the panel needs no scroll bar.
TEST_F(UserMeetsWatchLists, TheTerminalTakesItsDesignedWidthAndThePanelScrollsAcross)
{
    ASSERT_TRUE(start({}));
    program->frame().run(DesignerCommand::Terminal);
    pandrel::KVL_Studio_Terminal* t = program->link()->terminal();
    ASSERT_TRUE(t);
    t->show_tab(1);
    ASSERT_TRUE(wait_until([&] { return t->SystemListe()->isVisible(); }));
    for (const int width : {twips_to_pixels(8800), 587}) {
        SCOPED_TRACE(width);
        t->resize(width, 370);
        QCoreApplication::processEvents();
        EXPECT_EQ(t->width(), width);
        QScrollArea* across = qobject_cast<QScrollArea*>(t->Save_Watchdog()->parentWidget()->parentWidget()->parentWidget());
        ASSERT_TRUE(across) << "the panel does not scroll";
        for (QToolButton* b : {t->SCAN_System(), t->Image1(), t->Load_Watchdog(), t->Save_Watchdog(), t->Watchdog_start_stop()}) {
            across->ensureWidgetVisible(b, 0, 0);
            QCoreApplication::processEvents();
            const QRect in_view(b->mapTo(across->viewport(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(across->viewport()->rect().contains(in_view)) << b->text().toStdString();
        }
        EXPECT_EQ(cut_entries(t->SystemListe()), "");
        // The terminal's row of commands alike.
        t->show_tab(0);
        QCoreApplication::processEvents();
        auto* commands = qobject_cast<QScrollArea*>(t->Sys_Command(0)->parentWidget()->parentWidget()->parentWidget());
        ASSERT_TRUE(commands) << "the commands do not scroll";
        for (int i = 0; i < 9; ++i) {
            QPushButton* b = t->Sys_Command(i);
            commands->ensureWidgetVisible(b, 0, 0);
            QCoreApplication::processEvents();
            const QRect in_view(b->mapTo(commands->viewport(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(commands->viewport()->rect().contains(in_view)) << b->text().toStdString();
        }
        t->show_tab(1);
        QCoreApplication::processEvents();
    }
    t->resize(1000, 370);
    QCoreApplication::processEvents();
    QScrollArea* across = qobject_cast<QScrollArea*>(t->Save_Watchdog()->parentWidget()->parentWidget()->parentWidget());
    ASSERT_TRUE(across);
    EXPECT_FALSE(across->horizontalScrollBar()->isVisible());
    EXPECT_EQ(across->height(), t->Save_Watchdog()->parentWidget()->height()) << "room left for a bar not shown";
}

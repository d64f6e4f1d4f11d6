// The designer's Variablen-Überwachung as a user meets it: its system and variable lists show
// their entries whole.
#include <QListWidget>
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

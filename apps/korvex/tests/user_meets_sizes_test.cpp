// What a user of the studio sees at the sizes the program opens its windows with: texts that fit
// their labels, columns at least as wide as their headings, windows whose title bars are not
// covered, and the command kinds with their pictures.
#include <QComboBox>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include "apps/korvex/tests/korvex_fixture.h"
#include "command_designer/ui/protokoll_main_form.h"
#include "common/ui/prompt.h"
#include "common/ui/status_fields.h"
#include "common/vb_number.h"
#include "studio/code_libraries/port_file.h"
#include "studio/code_libraries/ui/rs_main.h"
#include "studio/core/catalogue.h"
#include "studio/events/ui/mac_main_form.h"
#include "studio/response_eib/ui/eib_main_form.h"
#include "testing/window_walk.h"

using namespace kvl;
using test::on_next_modal;
using test::wait_until;

namespace {

class UserMeetsSizes : public KorvexFixture {
protected:
    // The studio on a project with one system of each catalogue type.
    void start_on_catalogue()
    {
        ASSERT_TRUE(start({write_project(folder, catalogue_types(folder.catalogue_file()))}));
    }
    // The system and row of the first port of `kind` (output view); {0, 0} when none.
    std::pair<int, int> first_port(const QString& kind)
    {
        const int count = int(program->state().projekt.upper());
        for (int sys = 1; sys <= count; ++sys)
            if (const int row = port_row(sys, kind, false))
                return {sys, row};
        return {0, 0};
    }
    // The width `text` takes in `label`'s font, and the width the label has for it.
    static std::pair<int, int> text_and_room(const QLabel* label)
    {
        return {label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()};
    }
};

// The part of `w` that its window shows: its rectangle cut by each ancestor's.
QRect visible_part(const QWidget* w)
{
    QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        r &= QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size());
    return r;
}

// The sub-window's title bar, in the MDI area's viewport coordinates.
QRect title_bar(const QMdiSubWindow* s)
{
    QStyleOptionTitleBar o;
    o.initFrom(s);
    const int h = s->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, s);
    return QRect(s->geometry().topLeft(), QSize(s->width(), h));
}

} // namespace

// Two RS windows for a port, the second closed: the remaining one is the active window, no other
// sub-window (the disabled strip of the main window) lies over its title bar, and its note on the
// serial parameters is shown whole, at the size it opens with and maximised.
TEST_F(UserMeetsSizes, TheRemainingRsWindowShowsItsTitleBarAndItsNoteWhole)
{
    start_on_catalogue();
    const auto [sys, row] = first_port(QStringLiteral("RSC"));
    ASSERT_GT(sys, 0);
    QMdiArea* area = program->frame().mdi_area();
    w()->Port_Neu_Button(row)->click();
    ASSERT_TRUE(wait_until([&] { return library_windows().size() == 1; }));
    auto* first = qobject_cast<RS_Main*>(library_windows()[0]->widget());
    ASSERT_TRUE(first);
    first->action_new()->trigger();
    ASSERT_TRUE(wait_until([&] { return library_windows().size() == 2; }));
    QMdiSubWindow* second = area->activeSubWindow();
    ASSERT_TRUE(second && second->widget() != first);
    second->close();
    ASSERT_TRUE(wait_until([&] { return library_windows().size() == 1; }));
    QMdiSubWindow* remaining = library_windows()[0];
    ASSERT_EQ(remaining->widget(), first);
    EXPECT_TRUE(wait_until([&] { return area->activeSubWindow() == remaining; }));

    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    for (qsizetype i = stack.indexOf(remaining) + 1; i < stack.size(); ++i)
        if (stack[i]->isVisible())
            EXPECT_FALSE(stack[i]->geometry().intersects(title_bar(remaining)))
                << stack[i]->objectName().toStdString() << " lies over the title bar";

    QLabel* note = nullptr;
    for (QLabel* l : first->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("(bei TCP/IP Verbindungen sind diese Parameter wirkungslos)"))
            note = l;
    ASSERT_TRUE(note);
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "as it opens");
        if (maximised)
            remaining->showMaximized();
        QCoreApplication::processEvents();
        const QRect shown = visible_part(note);
        EXPECT_EQ(shown.size(), note->size()) << "the note is cut by its frame";
        const int lines_needed = note->heightForWidth(note->contentsRect().width());
        EXPECT_GE(note->contentsRect().height(), lines_needed);
        if (!note->wordWrap()) {
            const auto [text, room] = text_and_room(note);
            EXPECT_LE(text, room);
        }
    }
    close_library_windows();
}

// A port's file named "Acme Fernbedienungen  TV Modell 7" shows that name whole in its port row,
// inside the port area, with the frame 1280 x 800 on a desktop that holds it (run on a screen of
// its own below: a frame larger than its screen is fitted into it).
TEST_F(UserMeetsSizes, APortRowShowsTheWholeNameOfItsFile)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen of its own (see the test below)";
    start_on_catalogue();
    program->frame().showNormal();
    program->frame().setGeometry(0, 0, 1280, 800);
    ASSERT_TRUE(wait_until([&] { return w()->width() > 1200; })) << w()->width();
    const auto [sys, row] = first_port(QStringLiteral("RSC"));
    ASSERT_GT(sys, 0);
    const SYS_Datensatz& s = program->state().projekt.SYS_Daten[size_t(sys)];
    PortHeaderTexts head;
    head.Hersteller = QStringLiteral("Acme Fernbedienungen");
    head.Modell = QStringLiteral("TV Modell 7");
    std::vector<Port_Zeile> rows(2);
    rows[1] = Port_Zeile::filled(QStringLiteral("Ein"), QByteArrayLiteral("PWR1"));
    ASSERT_TRUE(RS_RSCDatei_speichern(port_file_path(program->state().project_folder(), s.DevNr, row, false), head,
                                      RsParameter{}, rows));
    w()->show_ports();
    QLabel* name = w()->Port_Name_Label(row);
    ASSERT_EQ(name->text(), QStringLiteral("Acme Fernbedienungen  TV Modell 7"));
    const auto [text, room] = text_and_room(name);
    EXPECT_LE(text, room);
    EXPECT_EQ(visible_part(name).size(), name->size()) << "the name label is cut by the port area";
    // The frame at its restored size: the row keeps its least width, inside the port area.
    program->frame().setGeometry(0, 0, twips_to_pixels(11500), twips_to_pixels(10500));
    ASSERT_TRUE(wait_until([&] { return w()->width() <= twips_to_pixels(11500); })) << w()->width();
    EXPECT_EQ(visible_part(name).size(), name->size()) << "restored frame";
    for (QPushButton* b : {w()->Port_Neu_Button(row), w()->Port_Biblio_Button(row), w()->Port_Bearbeiten_Button(row),
                           w()->Port_Loesch_Button(row)}) {
        EXPECT_FALSE(b->geometry().intersects(name->geometry())) << b->text().toStdString();
        EXPECT_EQ(visible_part(b).size(), b->size()) << b->text().toStdString();
    }
}

TEST(UserMeetsSizesScreens, APortRowShowsTheWholeNameOfItsFileOnADesktopOf1440x900)
{
    const test::ScreenRun run =
        test::run_on_screen(QStringLiteral("UserMeetsSizes.APortRowShowsTheWholeNameOfItsFile"), QSize(1440, 900));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

// At the frame's default size (11500 x 10500 twips, 767 x 700 pixels) a port file's long name is
// drawn cut with "…" and rests whole in the field's tool tip; a short one is drawn whole, with no tip.
TEST_F(UserMeetsSizes, APortRowCutsALongNameWithItsTipAtTheDefaultFrame)
{
    start_on_catalogue();
    program->frame().showNormal();
    program->frame().setGeometry(0, 0, twips_to_pixels(11500), twips_to_pixels(10500));
    ASSERT_TRUE(wait_until([&] { return program->frame().width() == twips_to_pixels(11500); }));
    const auto [sys, row] = first_port(QStringLiteral("RSC"));
    ASSERT_GT(sys, 0);
    const SYS_Datensatz& s = program->state().projekt.SYS_Daten[size_t(sys)];
    const struct {
        const char* maker;
        const char* model;
        bool cut;
    } cases[] = {{"Acme Fernbedienungen", "TV Modell 7", true}, {"Acme", "TV", false}};
    for (const auto& c : cases) {
        PortHeaderTexts head;
        head.Hersteller = QLatin1String(c.maker);
        head.Modell = QLatin1String(c.model);
        const QString whole = head.Hersteller + QStringLiteral("  ") + head.Modell;
        SCOPED_TRACE(whole.toStdString());
        std::vector<Port_Zeile> rows(2);
        rows[1] = Port_Zeile::filled(QStringLiteral("Ein"), QByteArrayLiteral("PWR1"));
        ASSERT_TRUE(RS_RSCDatei_speichern(port_file_path(program->state().project_folder(), s.DevNr, row, false), head,
                                          RsParameter{}, rows));
        w()->show_ports();
        auto* name = dynamic_cast<StatusTextLabel*>(w()->Port_Name_Label(row));
        ASSERT_TRUE(name);
        ASSERT_EQ(name->text(), whole);
        EXPECT_EQ(name->cut(), c.cut);
        const QString drawn = name->shown_text();
        EXPECT_LE(name->fontMetrics().horizontalAdvance(drawn), name->contentsRect().width());
        EXPECT_EQ(drawn.endsWith(QStringLiteral("…")), c.cut) << drawn.toStdString();
        if (!c.cut)
            EXPECT_EQ(drawn, whole);
        EXPECT_EQ(name->drawn_font(), name->font()) << "the row's font, not a smaller one";
        QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), name->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(name, &rest);
        if (c.cut) {
            ASSERT_TRUE(wait_until([] { return QToolTip::isVisible(); }));
            EXPECT_EQ(QToolTip::text(), whole);
        } else {
            EXPECT_TRUE(wait_until([] { return !QToolTip::isVisible(); }));
        }
    }
}

// The EIB editor at the size it opens with: every column of its grid is at least as wide as its
// heading, and the columns fit the grid.
TEST_F(UserMeetsSizes, TheEibGridShowsEveryColumnAtLeastAsWideAsItsHeading)
{
    start_on_catalogue();
    const auto [sys, row] = first_port(QStringLiteral("EIB"));
    ASSERT_GT(sys, 0);
    ScopedResponder guard(std::make_shared<ScriptedResponder>());
    bool shown = false;
    on_next_modal<EIB_MainForm>(
        [](EIB_MainForm* e) {
            QTableView* grid = e->grid();
            QHeaderView* head = grid->horizontalHeader();
            const QFontMetrics fm(head->font());
            int total = 0;
            for (int c = 0; c < head->count(); ++c) {
                const QString heading = grid->model()->headerData(c, Qt::Horizontal).toString();
                int widest = 0;
                for (const QString& line : heading.split(QLatin1Char('\n')))
                    widest = std::max(widest, fm.horizontalAdvance(line));
                EXPECT_GE(head->sectionSize(c), widest) << heading.toStdString();
                total += head->sectionSize(c);
            }
            EXPECT_LE(total, grid->viewport()->width());
            static_cast<QDialog*>(e)->reject();
        },
        &shown);
    w()->Port_Neu_Button(row)->click();
    EXPECT_TRUE(shown);
}

// The command-syntax designer's kind lists show a picture with each kind, one of its own.
TEST_F(UserMeetsSizes, TheCommandKindsHaveTheirPictures)
{
    const auto types = catalogue_types(folder.catalogue_file());
    ASSERT_FALSE(types.isEmpty());
    ASSERT_TRUE(start({write_project(folder, {types[0]})}));
    ScopedResponder guard(std::make_shared<ScriptedResponder>());
    bool seen = false;
    on_next_modal<MAC_MainForm>([&](MAC_MainForm* editor) {
        on_next_modal<Protokoll_Main_Form>([&](Protokoll_Main_Form* d) {
            seen = true;
            for (QComboBox* list : {d->Kommando_Auswahl(), d->IF_THEN_Kommando_Auswahl(), d->WAIT_Kommando_Auswahl()}) {
                SCOPED_TRACE(list->objectName().toStdString());
                ASSERT_GT(list->count(), 0);
                QSet<size_t> pictures;
                for (int i = 0; i < list->count(); ++i) {
                    const QIcon icon = list->itemIcon(i);
                    EXPECT_FALSE(icon.isNull()) << list->itemText(i).toStdString();
                    const QImage drawn = icon.pixmap(list->iconSize()).toImage();
                    pictures.insert(qHashBits(drawn.constBits(), size_t(drawn.sizeInBytes())));
                }
                EXPECT_EQ(pictures.size(), list->count()) << "two kinds share a picture";
            }
            d->hide();
        });
        editor->open_designer();
        editor->close();
    });
    w()->Project_Steps_Click(2);
    w()->choose_system(1, 1);
    w()->PROPERTY_Neu(1)->click();
    EXPECT_TRUE(seen);
}

// The status line's longest message at the frame's first size and at narrower and wider ones: it
// is drawn whole (in a smaller font where it must) and ends before the link fields on its right.
TEST_F(UserMeetsSizes, TheStatusMessageIsShownWholeBesideTheLinkFields)
{
    start_on_catalogue();
    const QString message = QStringLiteral("Zum Kavelo Studio-Portal zurück, durch Schließen aller RSC-Fenster");
    QLabel* label = program->frame().RS_Progr_InfoLabel();
    const QLabel* fields = program->frame().findChild<QLabel*>(QStringLiteral("MDI_FussFrame"));
    ASSERT_TRUE(fields);
    label->setText(message);
    program->frame().showNormal();
    for (const int width : {program->frame().width(), 800, 1280}) {
        program->frame().resize(width, program->frame().height());
        QApplication::processEvents();
        const auto* fitting = dynamic_cast<const StatusTextLabel*>(label);
        const QFont drawn = fitting ? fitting->drawn_font() : label->font();
        EXPECT_LE(QFontMetrics(drawn).horizontalAdvance(message), label->contentsRect().width()) << width;
        EXPECT_LE(label->geometry().right(), fields->geometry().left()) << width;
        EXPECT_EQ(label->text(), message);
    }
}

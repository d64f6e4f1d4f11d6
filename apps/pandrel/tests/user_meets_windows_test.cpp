// What a user of the designer meets in its windows: names with "&" in the menus, the element's
// tool tip beside the command tooltip, the unattended upload's counter, the default window sizes
// and the floating toolbox under a dialog.
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/ui/prompt.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/page_window.h"
#include "designer/core/ui/tooltip_window.h"
#include "designer/export/ui/designer_exports.h"
#include "designer/export/ui/html_export_window.h"
#include "designer/export/ui/upload_window.h"
#include "studio/core/project_commands.h"
#include "transfer/ui/ftp_main_form.h"

using namespace kvl;
using test::wait_until;

namespace {

class UserMeetsDesignerWindows : public test::PandrelAssembled {
protected:
    QMenu* window_menu() const
    {
        for (QAction* a : program->frame().menuBar()->actions())
            if (a->menu() && a->text().remove(QLatin1Char('&')) == QStringLiteral("Fenster"))
                return a->menu();
        return nullptr;
    }
};

// Element windows of the open page (the window under the cursor for each of its elements).
QWidget* first_button_body(RVPForm* w)
{
    for (int i = 0; i < w->page().count(); ++i)
        if (w->page().at(i).is_button())
            if (QWidget* body = w->element_widget(i); body && body->isVisible())
                return body;
    return nullptr;
}

} // namespace

// A page and a project folder named with "&": the Fenster menu and the recent files show the
// names as they are, with no letter taken for a shortcut key.
TEST_F(UserMeetsDesignerWindows, NamesWithAnAmpersandShowInTheMenusAsTyped)
{
    QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    const QDir projects(folder.projects_folder());
    ASSERT_TRUE(QDir().rename(projects.filePath(QStringLiteral("Demo -RVP-")), projects.filePath(QStringLiteral("Haus & Hof"))));
    panel = projects.filePath(QStringLiteral("Haus & Hof/RVP_PROJECT.RVP"));
    ASSERT_TRUE(start({panel}));
    ASSERT_TRUE(program->state().project_open());

    const qint32 id = program->state().PROJEKT_Daten.StartPage;
    Result<SEITE_Typ> page = program->state().Dateien.read_page(id);
    ASSERT_TRUE(page);
    page->Name = QStringLiteral("Küche & Bad");
    ASSERT_TRUE(program->state().Dateien.write_page(*page).ok());
    ASSERT_TRUE(program->pages().Seite_im_Editor_oeffnen(id));

    QMenu* menu = window_menu();
    ASSERT_TRUE(menu);
    Q_EMIT menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_TRUE(texts.filter(QStringLiteral("Küche && Bad (ID=")).size() == 1) << texts.join(QLatin1Char('|')).toStdString();

    QString recent;
    for (QAction* a : program->frame().menu_Projekt()->actions())
        if (a->data().toString() == panel)
            recent = a->text();
    EXPECT_EQ(recent, QStringLiteral("1  Haus && Hof"));
}

// The element's own tool tip ("ID=") and the command tooltip, in either order, do not cover each
// other, also with a tool tip font as large as a desktop may set.
TEST_F(UserMeetsDesignerWindows, TheElementToolTipLeavesTheCommandTooltipUncovered)
{
    ASSERT_TRUE(start({copy_demo()}));
    PandrelState& st = program->state();
    st.Optionen.ED_ToolTips = 1;
    st.Optionen.ED_ToolTipProtocol = QStringLiteral("11");
    RVPForm* w = program->pages().Seite_im_Editor_oeffnen(st.PROJEKT_Daten.StartPage);
    ASSERT_TRUE(w);
    program->frame().mdi_area()->setActiveSubWindow(w);
    QWidget* body = first_button_body(w);
    ASSERT_TRUE(body);

    const QFont old_font = QToolTip::font();
    const auto restore = qScopeGuard([&] {
        QToolTip::hideText();
        QToolTip::setFont(old_font);
    });
    QFont big = old_font;
    big.setPixelSize(30);
    QToolTip::setFont(big);

    const QPoint local = body->rect().center();
    const QPoint global = body->mapToGlobal(local);
    QCursor::setPos(global);
    QTest::mouseMove(body, local);
    frmToolTip& tip = program->pages().floating_tooltip().window();
    ASSERT_TRUE(wait_until([&] { return tip.isVisible(); })) << "no command tooltip";
    EXPECT_EQ(tip.pos(), global + QPoint(-2, 40));

    auto show_element_tip = [&] {
        QHelpEvent help(QEvent::ToolTip, local, global);
        QApplication::sendEvent(body, &help);
        return wait_until([] { return frmToolTip::element_tip() != nullptr; });
    };
    ASSERT_TRUE(show_element_tip()) << "no element tool tip";
    QWidget* id_tip = frmToolTip::element_tip();
    EXPECT_TRUE(qobject_cast<QLabel*>(id_tip) && qobject_cast<QLabel*>(id_tip)->text().startsWith(QStringLiteral("ID=")));
    EXPECT_FALSE(id_tip->geometry().intersects(tip.geometry()))
        << "element tip " << id_tip->geometry().top() << ".." << id_tip->geometry().bottom() << ", command tooltip from "
        << tip.geometry().top();

    // The other order: the command tooltip shows while the element's tip is up.
    tip.hide_tip();
    QToolTip::hideText();
    ASSERT_TRUE(wait_until([] { return frmToolTip::element_tip() == nullptr; }));
    ASSERT_TRUE(show_element_tip());
    tip.show_tip(QStringLiteral("0 =LICHT=0~\r\n1 =LICHT=1~"), global + QPoint(-2, 40));
    id_tip = frmToolTip::element_tip();
    ASSERT_TRUE(id_tip);
    EXPECT_FALSE(id_tip->geometry().intersects(tip.geometry()));
    EXPECT_EQ(tip.pos(), global + QPoint(-2, 40));
}

// The unattended upload's counter says how many files go from the start, as its caption does.
TEST_F(UserMeetsDesignerWindows, TheUploadCounterShowsTheFileCountFromTheStart)
{
    if (!ftp_port_closed())
        GTEST_SKIP() << "something listens on port 21";
    const QString panel = copy_demo_refusing_panel();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    bool measured = false;
    QString counter, caption;
    qsizetype files = 0;
    program->exports().ftp_windows().on_upload_shown = [&](FTP_Dummy& w) {
        counter = w.TransferFileCounter()->text();
        caption = w.windowTitle();
        files = w.machine().files().size();
        measured = true;
        QObject::connect(&w.machine(), &AutoUpload::done, &w,
                         [&w] { QTimer::singleShot(0, &w, [&w] { w.Cancel_FTP()->click(); }); });
    };
    program->frame().run(DesignerCommand::TransferVoll);
    ASSERT_TRUE(measured);
    ASSERT_GT(files, 0);
    EXPECT_EQ(counter, QStringLiteral("0 / %1").arg(files));
    EXPECT_TRUE(caption.contains(QStringLiteral(" = %1 ").arg(files))) << caption.toStdString();
}

// The floating toolbox belongs to the main window and is not kept above other windows: a dialog
// opened over the main window (the HTML export) is not covered by it.
TEST_F(UserMeetsDesignerWindows, TheFloatingToolboxStaysBelowADialog)
{
    Design_Toolbox* tb = start_demo();
    ASSERT_TRUE(tb);
    bool shown = false;
    Qt::WindowFlags flags;
    const QWindow* transient = nullptr;
    test::on_next_modal<RVPtoJava_Mainform>(
        [&](RVPtoJava_Mainform* d) {
            flags = tb->windowFlags();
            transient = tb->windowHandle() ? tb->windowHandle()->transientParent() : nullptr;
            d->reject();
        },
        &shown);
    program->frame().run(DesignerCommand::HtmlExport);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(tb->isFloating());
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(transient, program->frame().windowHandle());
}

// The FTP window of the manual transfer, narrowed as far as it goes: the buttons under the local
// pane still show their whole texts.
TEST_F(UserMeetsDesignerWindows, ANarrowedFtpWindowCutsNoButtonText)
{
    ASSERT_TRUE(start({copy_demo()}));
    bool shown = false;
    QStringList cut;
    test::on_next_modal<FTP_MainForm>(
        [&](FTP_MainForm* f) {
            f->resize(200, f->height());
            QApplication::processEvents();
            for (QPushButton* b : {f->F1Selallon(), f->Smart_Marker(), f->F1Selalloff()})
                if (b->width() < b->sizeHint().width() || !f->rect().contains(QRect(b->mapTo(f, QPoint(0, 0)), b->size())))
                    cut << QStringLiteral("%1 (%2 of %3)").arg(b->text()).arg(b->width()).arg(b->sizeHint().width());
            f->reject();
        },
        &shown);
    program->frame().run(DesignerCommand::TransferManuell);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
}

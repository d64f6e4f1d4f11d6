// The studio as a user meets it on a desktop: the workspace through frame resizes and library
// windows, the port rows' scrolling, the recent list and Qt's own dialog texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "common/language.h"
#include "common/vb_number.h"
#include "studio/core/project_file.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// Writes <projects>/<folder>/<folder>.KVL with one system of each catalogue type given.
QString write_project(const QString& projects, const QString& folder, const QList<int>& types)
{
    Projekt_Daten p;
    for (int i = 0; i < types.size(); ++i) {
        SYS_Datensatz s;
        s.Katalog_Nr = qint16(types[i]);
        s.DevNr = qint16(10 + i);
        s.Name = QStringLiteral("System %1").arg(i + 1);
        s.Dev_ID = QStringLiteral("KVLC1");
        p.append(s);
    }
    const QString dir = QDir(projects).filePath(folder);
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(folder + QStringLiteral(".KVL"));
    EXPECT_TRUE(Projekt_speichern(p, path, folder));
    return path;
}

struct Desktop {
    KorvexState st;
    MDIForm1 frame{st};
    bool load(const test::ProgramFolder& pf, const QStringList& args)
    {
        MDIForm1::LoadOptions o;
        o.app_path = pf.path();
        o.arguments = args;
        o.single_instance = false;
        o.splash = false;
        return frame.load(o);
    }
    KVL_Studio_Mainform* w() { return frame.main_form(); }
    QMdiSubWindow* sub() { return qobject_cast<QMdiSubWindow*>(w()->parentWidget()); }
    // The workspace fills the MDI area: maximised, shown, enabled and covering the whole area.
    ::testing::AssertionResult filled()
    {
        QApplication::processEvents();
        QWidget* area = frame.mdi_area()->viewport();
        const QRect covered(w()->mapTo(area, QPoint(0, 0)), w()->size());
        if (!sub()->isMaximized() || !w()->isVisible() || !w()->isEnabled() || !covered.contains(area->rect()))
            return ::testing::AssertionFailure()
                   << "maximised " << sub()->isMaximized() << ", visible " << w()->isVisible() << ", enabled "
                   << w()->isEnabled() << ", workspace " << covered.width() << "x" << covered.height() << " of "
                   << area->width() << "x" << area->height();
        return ::testing::AssertionSuccess();
    }
    void resize_frame(int width, int height)
    {
        frame.resize(width, height);
        EXPECT_TRUE(test::wait_until([&] { return frame.size() == QSize(width, height); }, 2000));
    }
    ~Desktop() { Sprachdatei_schliessen(); }
};

} // namespace

TEST(StudioDesktop, WorkspaceStaysFilledThroughEveryFrameResize)
{
    test::ProgramFolder pf;
    Desktop d;
    ASSERT_TRUE(d.load(pf, {write_project(pf.projects_folder(), QStringLiteral("Haus"), {1})}));
    d.frame.show();
    EXPECT_TRUE(d.filled()) << "at start";
    d.resize_frame(640, 420);
    EXPECT_TRUE(d.filled()) << "smaller";
    d.resize_frame(1100, 780);
    EXPECT_TRUE(d.filled()) << "larger";
    d.frame.showMaximized();
    EXPECT_TRUE(test::wait_until([&] { return d.frame.isMaximized(); }, 2000));
    EXPECT_TRUE(d.filled()) << "maximised";
    d.frame.showNormal();
    EXPECT_TRUE(test::wait_until([&] { return !d.frame.isMaximized(); }, 2000));
    EXPECT_TRUE(d.filled()) << "restored";
    d.resize_frame(500, 360);
    EXPECT_TRUE(d.filled()) << "small again";
    EXPECT_FALSE(d.w()->Project_Name->visibleRegion().isEmpty()) << "the project bar shows";
}

// The library windows set the workspace to the normal state while they are open: it shrinks to 1 x 1
// (free library editing) or to a 7230 x 490 twips strip (a port handed over), disabled, and stays so
// through frame resizes; the last library window to close maximises it again.
TEST(StudioDesktop, LibraryWindowsShrinkTheWorkspaceUntilTheLastCloses)
{
    test::ProgramFolder pf;
    Desktop d;
    ASSERT_TRUE(d.load(pf, {write_project(pf.projects_folder(), QStringLiteral("Haus"), {1})}));
    d.frame.show();
    ASSERT_TRUE(d.filled());

    // The opening command sets the workspace to the normal state, then shows the library window.
    d.w()->set_window_state(Qt::WindowNoState);
    auto* library = d.frame.mdi_area()->addSubWindow(new QLabel(QStringLiteral("IR-Bibliothek")));
    library->show();
    auto reduced_to = [&](QSize size) {
        return test::wait_until([&] { return d.sub()->size() == size && !d.w()->isEnabled(); }, 2000);
    };
    EXPECT_TRUE(d.w()->reduced());
    EXPECT_TRUE(reduced_to(QSize(1, 1)));
    d.resize_frame(900, 640);
    EXPECT_TRUE(reduced_to(QSize(1, 1))) << "a frame resize keeps the free library state";

    library->close();
    d.w()->set_window_state(Qt::WindowMaximized);
    EXPECT_FALSE(d.w()->reduced());
    EXPECT_TRUE(d.filled()) << "the last library window closed";
    d.resize_frame(700, 500);
    EXPECT_TRUE(d.filled()) << "resized after the libraries";

    // Port editing: the strip of the project bar stays.
    d.st.Uebergabe_DevNr = 10;
    d.st.Uebergabe_Port = 5;
    d.w()->set_window_state(Qt::WindowNoState);
    EXPECT_TRUE(reduced_to(QSize(twips_to_pixels(7230), twips_to_pixels(490))));
    d.resize_frame(1000, 700);
    EXPECT_TRUE(reduced_to(QSize(twips_to_pixels(7230), twips_to_pixels(490))));
    d.st.Uebergabe_DevNr = 0;
    d.st.Uebergabe_Port = 0;
    d.w()->set_window_state(Qt::WindowMaximized);
    EXPECT_TRUE(d.filled());
}

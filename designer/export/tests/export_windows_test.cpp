// The export windows as a user drives them: fields, ratios, the run, its messages.
#include "common/ui/prompt.h"
#include "designer/core/pandrel_state.h"
#include "designer/export/ui/html_export_window.h"
#include "designer/export/ui/scaled_copy_window.h"
#include "export_fixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QScreen>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace kvl::test {
namespace {

// Operates the HTML export window and the scaled copy window through their fields and buttons,
// then checks the field texts, messages and written files. The fixture puts a project with one
// start page on disk and points a PandrelState at a temporary program folder. A test creates a
// window, sets its source path and calls its Initial method before touching any field. Runs report
// their end by a signal, so a spy is set up before the start button is clicked. Where messages or
// folder pickers are expected, a scripted responder is installed beforehand to answer them.
class ExportWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk.project.Name = QStringLiteral("Demo");
        disk.project.DevNr = 128;
        disk.project.ServerIP = QStringLiteral("10.0.0.1");
        disk.project.ServerPort = 8010;
        disk.project.PanelIP = QStringLiteral("10.0.0.5");
        disk.project.StartPage = 1;
        disk.write_project();
        // As the first page appended it gets ID 1, which is what StartPage, P_1.BMP and the
        // exported PA1.xml refer to.
        disk.page(QStringLiteral("PA"), 800, start_height, QStringLiteral("Start"));
        write_bmp(disk.file(QStringLiteral("P_1.BMP")), 80, 60);
        st.App_Pfad = program.path();
        st.INI_Datei = program.filePath(QStringLiteral("KVL_Studio.INI"));
        QDir(program.path()).mkdir(QStringLiteral("RVP_Java"));
    }
    // Sends real key events, so the fields' input checks and edit handling run as they do for a
    // user; selecting everything first makes the text replace the old value.
    static void type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }

    PanelProjectOnDisk disk;
    QTemporaryDir program;
    PandrelState st;
    // SetUp reads this once, so a derived fixture has to change it in its constructor.
    int start_height = 600; // the start page is 800 pixels wide
};

TEST_F(ExportWindows, HtmlExportFieldsRatiosAndACompleteRun)
{
    RVPtoJava_Mainform w(st, nullptr);
    w.RVPtoJava_SourcePath = disk.folder;
    w.RVPtoJava_Initial();
    w.show();
    EXPECT_EQ(w.sizes().org_H_Pixel()->text(), QStringLiteral("800"));
    EXPECT_EQ(w.project_fields().Project_Name->text(), QStringLiteral("Demo"));
    EXPECT_FALSE(w.FTP_Transfer()->isEnabled());
    type(w.sizes().new_H_Pixel(), QStringLiteral("400"));
    // Calls the step for leaving the width field directly, so the test does not depend on window
    // focus: 400 / 800 gives 0.5, and 0.5 x 600 gives a height of 300.
    w.sizes().leave_h();
    EXPECT_EQ(w.sizes().Ratio_H()->text(), QStringLiteral("0.5"));
    EXPECT_EQ(w.sizes().Ratio_V()->text(), QStringLiteral("0.5"));
    EXPECT_EQ(w.sizes().new_V_Pixel()->text(), QStringLiteral("300"));
    // An emptied system number falls back to 225, not to the project's 128; the exported index.htm
    // is checked for the same 225 below.
    w.project_fields().System_No->clear();
    EXPECT_EQ(w.project_fields().System_No->text(), QStringLiteral("225"));
    // 40000 is not accepted, and the field shows the project's 8010 again without having been
    // left.
    type(w.project_fields().Server_Port, QStringLiteral("40000"));
    EXPECT_EQ(w.project_fields().Server_Port->text(), QStringLiteral("8010"));
    EXPECT_EQ(w.FTP_Password()->echoMode(), QLineEdit::Password);

    QSignalSpy done(&w, &RVPtoJava_Mainform::export_finished);
    w.convert_butt()->click();
    // wait() counts only signals that arrive after it is called, so the run has to finish from the
    // event loop and not inside click().
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(w.FTP_Transfer()->isEnabled());
    EXPECT_EQ(w.Msg_Label()->text(), QStringLiteral("#..."));
    EXPECT_TRUE(w.dest_path()->text().endsWith(QStringLiteral("HTTP")));
    const QByteArray index = read_bytes(path_join(w.RVPtoJava_DestPath, QStringLiteral("index.htm")));
    EXPECT_TRUE(index.contains("value=\"225\"")) << index.constData();
    EXPECT_TRUE(index.contains("value=\"PA1.xml\""));
    w.FTP_Transfer()->click();
    // A child widget is visible only when its window is shown, which is why w.show() is needed
    // above.
    EXPECT_TRUE(w.FTP_Frame()->isVisible());
    // The upload address is filled from the project's ServerIP, not from its PanelIP 10.0.0.5.
    EXPECT_EQ(w.FTP_IPaddr()->text(), QStringLiteral("10.0.0.1"));
    EXPECT_FALSE(w.project_fields().Project_Name->isEnabled());
}

// "Zielpfad" takes a typed folder as well as the picker's: absolute, below the project folder,
// and an emptied field keeps the destination it had.
TEST_F(ExportWindows, HtmlExportTypedDestinationCounts)
{
    // In each case the export adds an HTTP folder below the chosen one. The blanks around "site"
    // show that typed text is trimmed before it is joined to the project folder.
    QTemporaryDir elsewhere;
    const struct {
        const char* what;
        QString typed;
        QString written; // the folder the export writes to
    } cases[] = {
        {"absolute", elsewhere.filePath(QStringLiteral("web")), elsewhere.filePath(QStringLiteral("web/HTTP"))},
        {"relative", QStringLiteral("  site  "), path_join(disk.folder, QStringLiteral("site/HTTP"))},
        {"emptied", QString(), path_join(disk.folder, QStringLiteral("HTTP"))},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(QDir().mkpath(elsewhere.filePath(QStringLiteral("web"))));
        ASSERT_TRUE(QDir().mkpath(path_join(disk.folder, QStringLiteral("site"))));
        // A new window for each case starts from the initial destination, which the emptied case
        // relies on.
        RVPtoJava_Mainform w(st, nullptr);
        w.RVPtoJava_SourcePath = disk.folder;
        w.RVPtoJava_Initial();
        w.show();
        ASSERT_FALSE(w.dest_path()->isReadOnly()) << c.what;
        w.dest_path()->setFocus();
        w.dest_path()->selectAll();
        // keyClicks() with an empty text sends no key at all, so the selected path has to be
        // removed with Delete.
        if (c.typed.isEmpty())
            QTest::keyClick(w.dest_path(), Qt::Key_Delete);
        else
            QTest::keyClicks(w.dest_path(), c.typed);
        QSignalSpy done(&w, &RVPtoJava_Mainform::export_finished);
        w.convert_butt()->click();
        ASSERT_TRUE(done.wait(10000)) << c.what;
        EXPECT_TRUE(QFileInfo::exists(path_join(c.written, QStringLiteral("index.htm")))) << c.what;
        // cleanPath() evens out trailing and doubled separators, so only the folder itself is
        // compared.
        EXPECT_EQ(QDir::cleanPath(w.RVPtoJava_DestPath), QDir::cleanPath(c.written)) << c.what;
        QDir(c.written).removeRecursively();
    }
}

TEST_F(ExportWindows, HtmlExportNamesWhatItCouldNotWrite)
{
    // The name is that of a button picture but the content is no bitmap, so this one picture fails
    // while the run still reaches its end and emits export_finished.
    ASSERT_TRUE(write_file_atomic(disk.file(QStringLiteral("B_0_9.BMP")), "broken"));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("B_0_9.BMP"));
    ScopedResponder responder(script);
    RVPtoJava_Mainform w(st, nullptr);
    w.RVPtoJava_SourcePath = disk.folder;
    w.RVPtoJava_Initial();
    QSignalSpy done(&w, &RVPtoJava_Mainform::export_finished);
    w.convert_butt()->click();
    ASSERT_TRUE(done.wait(10000));
    // Upload stays locked after an export with a refused picture; after a complete run it is
    // enabled.
    EXPECT_FALSE(w.FTP_Transfer()->isEnabled());
    // Fails if the message naming the picture never came up.
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

TEST_F(ExportWindows, ScaledCopyRefusesTheProjectFolderThenCopies)
{
    QTemporaryDir target;
    auto script = std::make_shared<ScriptedResponder>();
    // The answers are listed in the order the window asks for them: the project folder is picked
    // and refused with a message, then another folder is accepted, and the last message ends the
    // copy.
    script->expect_folder({}, disk.folder)
        .expect_message(QStringLiteral("Zuweisungsfehler: Quell- und Zielpfad"))
        .expect_folder({}, target.filePath(QStringLiteral("Panels")))
        .expect_message(QStringLiteral("Export erfolgreich abgeschlossen !"));
    ScopedResponder responder(script);
    RVPExport_Mainform w(st);
    w.RVPExport_SourcePath = disk.folder;
    w.RVPExport_Initial();
    EXPECT_EQ(w.dest_path()->text(), path_join(disk.folder, QStringLiteral("Export -RVP-")));
    EXPECT_EQ(w.ownIPAddr()->text(), QStringLiteral("10.0.0.5"));
    w.DestPath_select()->click();
    // The refused choice leaves the earlier destination in place.
    EXPECT_EQ(w.dest_path()->text(), path_join(disk.folder, QStringLiteral("Export -RVP-")));
    w.DestPath_select()->click();
    // The suffix " -RVP-" is added to the picked folder name.
    EXPECT_EQ(w.dest_path()->text(), target.filePath(QStringLiteral("Panels -RVP-")));
    // 1024 / 800 gives the ratio 1.28, and 1.28 x 600 gives the height 768.
    type(w.sizes().new_H_Pixel(), QStringLiteral("1024"));
    w.sizes().leave_h();
    EXPECT_EQ(w.sizes().Ratio_V()->text(), QStringLiteral("1.28"));
    EXPECT_EQ(w.sizes().new_V_Pixel()->text(), QStringLiteral("768"));
    QSignalSpy done(&w, &RVPExport_Mainform::copy_finished);
    w.convert_butt()->click();
    ASSERT_TRUE(done.wait(10000));
    const PROJEKT_Typ copy =
        PROJEKT_Typ::read(read_bytes(target.filePath(QStringLiteral("Panels -RVP-/RVP_PROJECT.RVP"))));
    // The project keeps its own name although the folder of the copy is called "Panels".
    EXPECT_EQ(copy.Name, QStringLiteral("Demo"));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}


using ExportWindowsDesktop = ExportWindows;

// The upload frame slides into the export window in place of the project fields: the window, its
// upload fields and its start button stay within the screen's available area.
TEST_F(ExportWindowsDesktop, UploadFrameKeepsTheWindowOnTheScreen)
{
    RVPtoJava_Mainform w(st, nullptr);
    w.RVPtoJava_SourcePath = disk.folder;
    w.RVPtoJava_Initial();
    w.show();
    // The frame around the window is part of the geometry checked below, and it is known only once
    // the window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize before = w.size();
    w.show_upload_settings();
    // Lets the layout settle after the frame change, so the geometry read next is the final one.
    QApplication::processEvents();
    const QRect avail = w.screen()->availableGeometry();
    auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    EXPECT_TRUE(avail.contains(w.frameGeometry())) << text(w.frameGeometry()) << " on " << text(avail);
    for (QWidget* c : {static_cast<QWidget*>(w.FTP_IPaddr()), static_cast<QWidget*>(w.FTP_Password()),
                       static_cast<QWidget*>(w.FTP_TransferStart())}) {
        // A child's position is relative to its parent, while the available area is in screen
        // coordinates, so the position is mapped first.
        const QRect r(c->mapToGlobal(QPoint(0, 0)), c->size());
        EXPECT_TRUE(c->isVisible() && avail.contains(r)) << c->objectName().toStdString() << " " << text(r);
    }
    // The upload frame may add at most 40 pixels: a window 600 high may become 640.
    EXPECT_LE(w.height(), before.height() + 40) << "the window grew from " << before.height();
}

// Width, then height, each left by moving on as a user does; the run starts with the height
// field still focused in the copy window.
TEST_F(ExportWindows, DifferentWidthAndHeightRatiosReachTheFilesInBothWindows)
{
    disk.project.PageWidth = 800;
    disk.project.PageHeight = 600;
    // SetUp has already written the project without these page sizes, so it has to be written
    // again before a window reads it.
    disk.write_project();
    {
        RVPtoJava_Mainform w(st, nullptr);
        w.RVPtoJava_SourcePath = disk.folder;
        w.RVPtoJava_Initial();
        w.show();
        // Focus changes reach the fields only in an active window, and this test relies on them
        // instead of calling leave_h().
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        type(w.sizes().new_H_Pixel(), QStringLiteral("400"));
        // Moving the focus away from the width derives the height 300; the 450 typed next replaces
        // it and gives the separate ratio 450 / 600 = 0.75.
        w.sizes().new_V_Pixel()->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(w.sizes().new_V_Pixel()->text(), QStringLiteral("300"));
        type(w.sizes().new_V_Pixel(), QStringLiteral("450"));
        w.project_fields().Project_Name->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(w.sizes().Ratio_H()->text(), QStringLiteral("0.5"));
        EXPECT_EQ(w.sizes().Ratio_V()->text(), QStringLiteral("0.75"));
        QSignalSpy done(&w, &RVPtoJava_Mainform::export_finished);
        w.convert_butt()->click();
        ASSERT_TRUE(done.wait(10000));
        const QByteArray page = read_bytes(path_join(w.RVPtoJava_DestPath, QStringLiteral("PA1.xml")));
        EXPECT_TRUE(page.contains("width=\"400\" height=\"450\"")) << page.constData();
        // The run must not derive the height from the width again, which would put 300 back.
        EXPECT_EQ(w.sizes().new_V_Pixel()->text(), QStringLiteral("450"));
    }
    QTemporaryDir target;
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Export erfolgreich abgeschlossen !"));
    ScopedResponder responder(script);
    RVPExport_Mainform w(st);
    w.RVPExport_SourcePath = disk.folder;
    w.RVPExport_Initial();
    // Sets the destination without the folder picker, so the name already carries its suffix.
    w.RVPExport_DestPath = target.filePath(QStringLiteral("Copy -RVP-"));
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    type(w.sizes().new_H_Pixel(), QStringLiteral("1024"));
    w.sizes().new_V_Pixel()->setFocus(Qt::TabFocusReason);
    type(w.sizes().new_V_Pixel(), QStringLiteral("300"));
    QSignalSpy done(&w, &RVPExport_Mainform::copy_finished);
    // click() from code does not move the focus, so the run itself has to take over the typed
    // height. If it did not, the derived 768 would reach the files in place of 300.
    w.convert_butt()->click(); // the height field still has the focus
    ASSERT_TRUE(done.wait(10000));
    PanelFiles copy;
    ASSERT_TRUE(copy.open(w.RVPExport_DestPath));
    const auto page = copy.read_page(1);
    ASSERT_TRUE(page);
    // Pages are stored at 15 units per pixel, so 1024 becomes 15360 and 300 becomes 4500; the
    // project's PageWidth and PageHeight below stay in pixels.
    EXPECT_EQ(page->Width, 1024.0f * 15);
    EXPECT_EQ(page->Height, 300.0f * 15);
    const PROJEKT_Typ project = PROJEKT_Typ::read(read_bytes(path_join(w.RVPExport_DestPath, PanelFiles::kProjectFile)));
    EXPECT_EQ(project.PageWidth, 1024.0f);
    EXPECT_EQ(project.PageHeight, 300.0f);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// A start page more than twice as wide as high: a new width of 1 derives a height that rounds
// to 0, and the run is refused naming "Vert."; a width of 2 derives 1 and the run goes.
class ExportGuardsWideStart : public ExportWindows {
protected:
    // The test framework calls SetUp after construction, so the height is in place when the start
    // page is written.
    ExportGuardsWideStart() { start_height = 300; }
};

TEST_F(ExportGuardsWideStart, AWidthWhoseHeightRoundsTo0IsRefusedNamingVert)
{
    auto script = std::make_shared<ScriptedResponder>();
    ScopedResponder guard(script);
    // Width 1 gives 1 / 800 x 300 = 0.375, which rounds to 0; width 2 gives 0.75, which rounds to
    // 1. The refused width has to come first, since both passes use the same destination and the
    // second leaves an index.htm there.
    for (const char* width : {"1", "2"}) {
        SCOPED_TRACE(width);
        const bool refused = QByteArray(width) == "1";
        if (refused)
            script->expect_message(QStringLiteral("Startseite Vert.: die neue Größe muss mindestens 1 Pixel sein"));
        RVPtoJava_Mainform w(st, nullptr);
        w.RVPtoJava_SourcePath = disk.folder;
        w.RVPtoJava_Initial();
        w.show();
        ASSERT_EQ(w.sizes().org_V_Pixel()->text(), QStringLiteral("300"));
        type(w.sizes().new_H_Pixel(), QLatin1String(width));
        w.sizes().leave_h();
        EXPECT_EQ(w.sizes().new_V_Pixel()->text(), refused ? QStringLiteral("0") : QStringLiteral("1"));
        // The ratio stays above 0 even when the height rounds to 0, so a check of the ratio alone
        // would not catch this case.
        EXPECT_GT(w.sizes().ratio_v(), 0);
        QSignalSpy done(&w, &RVPtoJava_Mainform::export_finished);
        w.convert_butt()->click();
        if (refused) {
            EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
            // The refusal comes within click(), so the count can be checked without waiting.
            EXPECT_EQ(done.count(), 0);
            EXPECT_TRUE(w.convert_butt()->isEnabled());
            EXPECT_FALSE(QFileInfo::exists(path_join(w.RVPtoJava_DestPath, QStringLiteral("index.htm"))));
        } else {
            ASSERT_TRUE(done.wait(10000));
            EXPECT_TRUE(QFileInfo::exists(path_join(w.RVPtoJava_DestPath, QStringLiteral("index.htm"))));
        }
    }
}

} // namespace
} // namespace kvl::test

/*
 * Drives the server's window against a real ServerProgram running in the same process. The fixture
 * writes a project of three systems, starts the program on a free port and opens the window on it.
 * The tests then act on the pair in three ways: with lines from a TCP client, with control link
 * commands given to the program directly, and through the window's own widgets and methods.
 * Project loading and replies complete only while events are processed, so the tests wait for the
 * expected state before they check it.
 */
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "testing/test_support.h"
#include "virtual_server/tests/tolvane_process.h"
#include "virtual_server/ui/server_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTcpSocket>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>

namespace kvl {
namespace {

class ServerWindowTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so every test may rely on the three
    // systems, devices 12, 13 and 14, being listed.
    void SetUp() override
    {
        project_ = QDir(dir_.path()).filePath(QStringLiteral("Fixture.KVL"));
        ASSERT_TRUE(test::write_fixture_project(project_, 3, 12, QStringLiteral("Window Fixture")));
        ASSERT_TRUE(program_.start(test::free_tcp_port(), project_,
                                   QDir(dir_.path()).filePath(QStringLiteral("KVLDDETalk"))));
        window_ = std::make_unique<ServerWindow>(program_);
        window_->start();
        // The program reads the project after start() has returned; without this wait a test could
        // look at a list that is still empty.
        ASSERT_TRUE(test::wait_until([&] { return window_->project_list()->count() == 3; }, 3000));
    }
    // Sends lines as a client and waits until n replies came back.
    void talk(const QByteArray& lines, int replies)
    {
        // The connection is kept between calls, so a test that talks twice stays the same client
        // for the server.
        if (client_.state() != QAbstractSocket::ConnectedState) {
            client_.connectToHost(QStringLiteral("127.0.0.1"), program_.transport().port());
            ASSERT_TRUE(test::wait_until([&] { return program_.transport().client_connected(); }, 3000));
        }
        client_.write(lines);
        // Starts empty on every call, so only replies to these lines are counted, one per line
        // feed. They must all be read here: one left over would be counted by the next call.
        QByteArray got;
        ASSERT_TRUE(test::wait_until([&] { got += client_.readAll(); return got.count('\n') >= replies; }, 5000));
    }

    // Members are destroyed in reverse order: the client goes first, then the window, then the
    // program the window refers to, and last the folder with the project file.
    QTemporaryDir dir_;
    QString project_;
    ServerProgram program_;
    std::unique_ptr<ServerWindow> window_;
    QTcpSocket client_;
};

TEST_F(ServerWindowTest, ProjectAndProtocolAreShown)
{
    EXPECT_EQ(window_->protocol_frame()->title(), QStringLiteral("Window Fixture"));
    EXPECT_EQ(window_->project_list()->item(0)->text().trimmed(), QStringLiteral("System 1"));
    EXPECT_EQ(window_->filter_window()->list1()->item(2)->text().trimmed(), QStringLiteral("[14] System 3"));
    EXPECT_TRUE(window_->server_label()->text().contains(QStringLiteral(":%1]").arg(program_.transport().port())));

    // Recording is off at start; the designer switches it on over the control link.
    talk("GETVAR[12]VAR=1\r\n", 1);
    // The reply came back, so the line was handled; it left no row only because recording is off.
    EXPECT_EQ(program_.protocol().count(), 0);
    program_.execute_control(QStringLiteral("CHECK=PROTOCOLON"));
    EXPECT_TRUE(window_->record_check()->isChecked());
    talk("GETVAR[12]VAR=1\r\nSETVAR[13]VAR=2VAL=5\r\n", 2);
    // Two requests make two rows although two replies went out as well: replies get no rows of
    // their own.
    ASSERT_EQ(program_.protocol().count(), 2);
    EXPECT_EQ(window_->protocol_view()->currentIndex().row(), 1); // the newest line is selected

    // Marker on the newest line, none directly on a marker.
    window_->add_marker();
    // Two rows plus the three of the marker: the number sits in row 3 between its border lines,
    // and the newest row, 4, is a marker line. That is why the second call below adds nothing.
    EXPECT_EQ(program_.protocol().count(), 5);
    EXPECT_EQ(program_.protocol().line(3), QStringLiteral("MARKER 1"));
    window_->add_marker();
    EXPECT_EQ(program_.protocol().count(), 5);

    // Search from the start finds the GETVAR line; a miss beeps.
    int beeps = 0;
    // The handler replaces the real sound and refers to a local variable, so it must be taken out
    // again before the test ends.
    set_beep_handler([&] { ++beeps; });
    // The search goes on from the list's stored position, so this makes row 0 part of it. "getvar
    // [12]" matches "GETVAR[12]" there because case and blanks do not count.
    program_.protocol().set_search_position(0);
    window_->search_box()->setText(QStringLiteral("getvar [12]"));
    window_->search();
    EXPECT_EQ(window_->protocol_view()->currentIndex().row(), 0);
    window_->search_box()->setText(QStringLiteral("nothing like it"));
    window_->search();
    EXPECT_EQ(beeps, 1);
    set_beep_handler({});

    // The control link's panels.
    program_.execute_control(QStringLiteral("CLICK=DDE"));
    // isHidden() tells whether the widget itself was hidden. isVisible() would also be false
    // whenever the window around it is not shown, which is still the case here.
    EXPECT_FALSE(window_->dde_textbox()->isHidden());
    EXPECT_EQ(window_->error_label()->text(), QStringLiteral("DDE:"));
    EXPECT_EQ(window_->dde_textbox()->text(), QStringLiteral("CLICK=DDE"));
    program_.execute_control(QStringLiteral("WINCOM=SHOW")); // started with a project: minimised
    program_.execute_control(QStringLiteral("CLICK=Protocol"));
    EXPECT_FALSE(window_->protocol_view()->isHidden());
    EXPECT_GT(window_->protocol_view()->height(), 60);
    // The size is defined in twips, 1/1440 inch, and goes through the same conversion as in the
    // window instead of a fixed pixel count.
    EXPECT_EQ(window_->height(), twips_to_pixels(4550));

    // Optional picture for a look by eye, written to the path in the variable.
    // DefaultSizeFitsEveryLabelAndWholeProjectRows uses the same path, so when both run the later
    // one overwrites the file.
    if (!qEnvironmentVariableIsEmpty("KVL_SCREENSHOT"))
        window_->grab().save(qEnvironmentVariable("KVL_SCREENSHOT"));
}

TEST_F(ServerWindowTest, FilterWindowKeepsDevicesOutOfTheProtocol)
{
    // Recording must be on first; otherwise the protocol would stay empty whatever the filter
    // does.
    program_.execute_control(QStringLiteral("CHECK=PROTOCOLON"));
    FilterWindow* f = window_->filter_window();
    f->active_check()->setChecked(true);
    f->list1()->item(0)->setSelected(true); // [12]
    f->add_selected_to_right();
    f->add_selected_to_right(); // not twice
    ASSERT_EQ(f->list2()->count(), 1);
    talk("GETVAR[12]VAR=1\r\nGETVAR[13]VAR=1\r\n", 2);
    // The filter starts in OUT mode, so the listed device 12 is dropped and the row for 13 is the
    // only one.
    ASSERT_EQ(program_.protocol().count(), 1);
    EXPECT_TRUE(program_.protocol().line(0).contains(QStringLiteral("[13]")));

    // IN with the device list: only device 12 passes.
    f->option_in()->setChecked(true);
    EXPECT_EQ(f->mode_label()->text(), QStringLiteral("filter in devices"));
    talk("GETVAR[12]VAR=2\r\nGETVAR[13]VAR=2\r\n", 2);
    // The row for 13 recorded earlier stays: changing the mode affects new entries, not those
    // already stored. Device 12 is therefore in row 1.
    ASSERT_EQ(program_.protocol().count(), 2);
    EXPECT_TRUE(program_.protocol().line(1).contains(QStringLiteral("[12]")));

    // A manual device; its number may not repeat one of the left list.
    f->number_box()->setText(QStringLiteral("13"));
    {
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_message(QStringLiteral("Duplicate"));
        // Answers the "Duplicate" message in place of a user. The block ends its scope before the
        // next number is tried, which must be accepted without a message.
        ScopedResponder r(script);
        EXPECT_FALSE(f->add_manual_device());
    }
    f->number_box()->setText(QStringLiteral("128"));
    EXPECT_TRUE(f->add_manual_device());
    // A manual device joins the left list behind the three systems, at index 3. reset() rebuilds
    // that list from the project, which drops it again.
    EXPECT_EQ(f->list1()->item(3)->text(), QStringLiteral("[128] Touchpanel"));
    f->reset();
    EXPECT_EQ(f->list1()->count(), 3);

    // The close box only hides it.
    f->show();
    f->close();
    // f is used after close(), so the filter window must not be set to delete itself on closing.
    EXPECT_TRUE(f->isHidden());
    EXPECT_NE(window_->filter_window(), nullptr);
}

TEST_F(ServerWindowTest, LongProtocolLinesScrollSidewaysAndAMissSelectsTheLastLine)
{
    // The geometry checks below need a window that is shown and laid out; a hidden view has no
    // dependable row widths or scroll range.
    program_.execute_control(QStringLiteral("WINCOM=SHOW"));
    program_.execute_control(QStringLiteral("CLICK=Protocol"));
    program_.execute_control(QStringLiteral("CHECK=PROTOCOLON"));
    QListView* view = window_->protocol_view();
    // 325 characters, far wider than the window; the line end added below is cut off on storing,
    // so the width is measured without it.
    const QString long_line = QStringLiteral(">>> SEND_COMMAND [12] ") + QString(300, QLatin1Char('X')) + QStringLiteral("END");
    program_.protocol().Server_Protokoll_eintragen(long_line + QStringLiteral("\r\n"), 0);
    program_.protocol().Server_Protokoll_eintragen(QStringLiteral(">>> GETVAR[12]VAR=1"), 0);
    QCoreApplication::processEvents();

    // The row is as wide as the whole line and the list scrolls sideways to its end.
    const int text_width = view->fontMetrics().horizontalAdvance(long_line);
    EXPECT_GE(window_->widest_protocol_line(), text_width);
    EXPECT_GE(view->visualRect(program_.protocol().index(0)).width(), text_width);
    // The scroll bar's maximum is the part that does not fit, so adding the viewport's width gives
    // the full width that can be reached.
    EXPECT_GE(view->horizontalScrollBar()->maximum() + view->viewport()->width(), text_width);
    const int widest = window_->widest_protocol_line();
    program_.protocol().clear();
    program_.protocol().Server_Protokoll_eintragen(QStringLiteral("short"), 0);
    // The width only grows: neither clear() nor a shorter line takes it back.
    EXPECT_EQ(window_->widest_protocol_line(), widest); // the widest so far

    // A search without a hit went over every line: the last one stays selected.
    program_.protocol().Server_Protokoll_eintragen(QStringLiteral(">>> GETVAR[13]VAR=2"), 0);
    program_.protocol().Server_Protokoll_eintragen(QStringLiteral(">>> GETVAR[14]VAR=3"), 0);
    // The rows are now "short", GETVAR[13] and GETVAR[14]. Starting on row 0 makes sure that the
    // move to row 2 comes from the search and not from the newest line being selected.
    view->setCurrentIndex(program_.protocol().index(0));
    set_beep_handler([] {});
    window_->search_box()->setText(QStringLiteral("no such text"));
    window_->search();
    set_beep_handler({});
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_EQ(program_.protocol().search_position(), 0);
}

TEST_F(ServerWindowTest, FilterResetFollowsTheCurrentProjectList)
{
    FilterWindow* f = window_->filter_window();
    // A failed load empties the project list; List1 keeps its entries until "Reset".
    program_.execute_control(QStringLiteral("FILE=") + QDir(dir_.path()).filePath(QStringLiteral("Missing.KVL")));
    // The emptied list is the sign that the failed load has been handled; the checks below hold
    // only from then on.
    ASSERT_TRUE(test::wait_until([&] { return window_->project_list()->count() == 0; }, 3000));
    EXPECT_EQ(f->list1()->count(), 3);
    EXPECT_EQ(window_->protocol_frame()->title(), QStringLiteral("Protocol"));
    f->reset();
    EXPECT_EQ(f->list1()->count(), 0);
    // The next good load fills it again.
    program_.execute_control(QStringLiteral("FILE=") + project_);
    // No reset() is needed this time: a successful load fills List1 by itself.
    ASSERT_TRUE(test::wait_until([&] { return f->list1()->count() == 3; }, 3000));
    EXPECT_EQ(f->list1()->item(0)->text().trimmed(), QStringLiteral("[12] System 1"));
}

TEST_F(ServerWindowTest, PictureButtonsCarryTheirToolTips)
{
    QStringList tips;
    for (const QWidget* w : window_->findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) tips << w->toolTip();
    // The order in which child widgets are found is not part of the test, so both lists are
    // sorted. Duplicates still count: two widgets carry the project file text, so it must appear
    // twice.
    tips.sort();
    // The texts are compared letter by letter, so a changed spelling in the window has to be
    // changed here too.
    QStringList expected = {"Protocol", "Program info", "Program error", "Program DDE link",
                            "Minimize in Windows-Systemtray", "Normal size", "Program end", "Window Topmost",
                            "Program sizer", "load a KVL-project file", "load a KVL-project file",
                            "clear the hole listing", "set Marker with continius number", "Search after text"};
    expected.sort();
    EXPECT_EQ(tips, expected);
    // Shown also while the small window is not the active one.
    EXPECT_TRUE(window_->testAttribute(Qt::WA_AlwaysShowToolTips));
}

TEST_F(ServerWindowTest, WithoutATrayMinimisingKeepsTheWindow)
{
    // The test means something only without a tray: there the window has no icon to bring it back,
    // so minimize_to_tray() must leave it on screen.
    ASSERT_FALSE(window_->tray_available()); // offscreen has no tray
    window_->show();
    window_->minimize_to_tray();
    EXPECT_TRUE(window_->isVisible());
    window_->toggle_topmost();
    EXPECT_TRUE(window_->topmost());
    EXPECT_TRUE(window_->windowFlags() & Qt::WindowStaysOnTopHint);
    // The control link command and the button change the same state, so one can undo the other.
    program_.execute_control(QStringLiteral("WINCOM=NOTOPMOST"));
    EXPECT_FALSE(window_->topmost());
}

using ServerWindowDesktop = ServerWindowTest;

// Started with a project on a desktop without a tray: the window is shown, not minimised, so the user
// can reach it.
TEST_F(ServerWindowDesktop, StartedWithAProjectAndNoTrayTheWindowCanBeReached)
{
    ASSERT_FALSE(window_->tray_available());
    // Both conditions must hold or the case is not the one meant: a project given at start is what
    // asks for minimising, and the missing tray is what forbids it.
    ASSERT_TRUE(program_.started_with_project());
    // isVisible() alone would not do, because Qt also counts a minimised window as visible.
    EXPECT_TRUE(test::wait_until([&] { return window_->isVisible() && !window_->isMinimized(); }, 2000))
        << "visible " << window_->isVisible() << ", minimised " << window_->isMinimized();
}

// At the window's design size every label fits on its lines (the server label wraps before "[IP=",
// never inside the address) and the project list shows whole rows.
TEST_F(ServerWindowTest, DefaultSizeFitsEveryLabelAndWholeProjectRows)
{
    program_.execute_control(QStringLiteral("WINCOM=SHOW")); // started with a project: minimised
    ASSERT_TRUE(test::wait_until([&] { return window_->isVisible() && !window_->isMinimized(); }, 2000));
    ASSERT_EQ(window_->size(), QSize(twips_to_pixels(4500), twips_to_pixels(1550)));
    // Run once for each window height, since opening the protocol area lays the labels out anew;
    // the trace names the stage in a failure message.
    auto check_labels = [&](const char* where) {
        SCOPED_TRACE(where);
        for (QLabel* l : window_->findChildren<QLabel*>()) {
            // isVisibleTo() leaves out labels in panels that are currently hidden, whose geometry
            // means nothing.
            if (!l->isVisibleTo(window_.get()) || l->text().isEmpty())
                continue;
            const QRect room = l->contentsRect();
            if (!l->wordWrap()) {
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), room.width()) << l->text().toStdString();
                continue;
            }
            // The lines the label breaks its text into.
            QTextLayout layout(l->text(), l->font());
            QTextOption o;
            o.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(o);
            layout.beginLayout();
            QStringList lines;
            qreal height = 0;
            // createLine() returns an invalid line once the text is used up. The width must be set
            // before the line's length and height are read, as it decides how much text the line
            // takes.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(room.width());
                // Trimming removes the blank at the break, so the check for a closing bracket
                // below sees the last real character.
                lines << l->text().mid(line.textStart(), line.textLength()).trimmed();
                height += line.height();
            }
            layout.endLayout();
            EXPECT_LE(height, room.height()) << lines.join(QLatin1Char('|')).toStdString();
            // A line that contains "[IP=" must also end with "]", which means that the address was
            // not split over two lines.
            for (const QString& line : lines)
                EXPECT_FALSE(line.contains(QStringLiteral("[IP=")) && !line.endsWith(QLatin1Char(']')))
                    << lines.join(QLatin1Char('|')).toStdString();
        }
    };
    check_labels("normal height");
    EXPECT_TRUE(window_->server_label()->text().contains(QStringLiteral(":%1]").arg(program_.transport().port())));

    window_->open_protocol_area();
    ASSERT_EQ(window_->height(), twips_to_pixels(4550));
    check_labels("protocol area open");
    QListWidget* list = window_->project_list();
    ASSERT_TRUE(list->isVisibleTo(window_.get()));
    const int row = list->sizeHintForRow(0);
    // Also guards the division below: sizeHintForRow() gives -1 for a list without that row.
    ASSERT_GT(row, 0);
    // No remainder means that the last row is not cut: at 17 pixels a row, 34 or 51 would pass and
    // 40 would not.
    EXPECT_EQ(list->viewport()->height() % row, 0) << list->viewport()->height() << " / " << row;
    EXPECT_GE(list->viewport()->height() / row, 2);
    // Brings the list's lower edge into the frame's coordinates. geometry() is relative to the
    // parent, so the comparison holds as long as the check box sits directly in that frame.
    const int bottom = list->mapTo(window_->protocol_frame(), QPoint(0, list->height())).y();
    EXPECT_LE(bottom, window_->record_check()->geometry().top()) << "the list stays clear of the row below";
    if (!qEnvironmentVariableIsEmpty("KVL_SCREENSHOT"))
        window_->grab().save(qEnvironmentVariable("KVL_SCREENSHOT"));
}

// The server's window is English, and so is its file dialog.
TEST_F(ServerWindowTest, FileDialogSpeaksTheWindowsEnglish)
{
    ScopedResponder screen(std::make_shared<DialogResponder>());
    QStringList buttons;
    // Queued before the click, because click() does not return while the modal dialog is open. The
    // timer fires inside the dialog's own event loop, reads the buttons and closes it.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<QFileDialog*>(top); dlg && dlg->isVisible()) {
                // Only visible buttons count, and the "&" that marks the shortcut key is removed
                // so that the plain captions can be compared.
                for (QPushButton* b : dlg->findChildren<QPushButton*>())
                    if (b->isVisible())
                        buttons << b->text().remove(QLatin1Char('&'));
                // Ends the dialog's event loop so that click() returns; rejecting it also means
                // that no file is chosen.
                dlg->reject();
            }
    });
    window_->open_file_button()->click();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Cancel"))) << buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Open"))) << buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(buttons.contains(QStringLiteral("Abbrechen")));
}

// Another user made runtime-<user> in the shared folder first: the control link stays off, and
// the window shows its error panel naming that folder.
TEST(HostileRuntimeFolder, TheServerWindowNamesTheFolderThatKeepsTheControlLinkOff)
{
    // Must exist before the program starts, since that is when the control link is set up. For
    // this reason the test does without the fixture, whose SetUp has already started a program.
    test::TakenRuntimeFolder taken;
    ASSERT_TRUE(taken.valid());
    ServerProgram program;
    // Starting still succeeds: a control link that cannot listen does not stop the server itself.
    ASSERT_TRUE(program.start(test::free_tcp_port(), QString()));
    EXPECT_FALSE(program.control_link().listening());
    ServerWindow window(program);
    window.start();
    EXPECT_TRUE(window.error_label_text()->isVisible());
    EXPECT_TRUE(window.error_label_text()->text().contains(taken.folder())) << window.error_label_text()->text().toStdString();
    EXPECT_TRUE(window.error_label_text()->text().contains(QStringLiteral("control link off")));
    EXPECT_TRUE(window.dde_textbox()->text().contains(taken.folder()));
    // The error panel takes the place of the server label, so the two are not shown together.
    EXPECT_FALSE(window.server_label()->isVisible());
    program.stop();
}

} // namespace
} // namespace kvl

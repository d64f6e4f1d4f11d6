#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"
#include "studio/link/ui/terminal_window.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::wait_until;

namespace {

struct TerminalFixture {
    QTemporaryDir dir;
    Schnittstellen_Parameter params;
    std::unique_ptr<DeviceLink> link;
    QPointer<KVL_Studio_Terminal> term;

    TerminalFixture()
    {
        link = std::make_unique<DeviceLink>(params, dir.filePath("KVL_Studio.INI"));
        link->set_timers_running(false);
        term = new KVL_Studio_Terminal(*link, 0);
        term->show();
        term->activateWindow();
        QApplication::setActiveWindow(term);
        QCoreApplication::processEvents();
    }
    ~TerminalFixture() { delete term; }

    QPlainTextEdit* text() const { return term->Terminal_Text(); }
    // Connects the link over TCP to `server`, listening on loopback; the server's end, or null.
    QTcpSocket* connect_to(QTcpServer& server)
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return nullptr;
        params.Selektion = 2;
        params.IP_Addr = "127.0.0.1";
        params.TCP_Port = server.serverPort();
        link->Verbindung_herstellen();
        if (!wait_until([&] { return link->tcp_state() == TcpState::Connected && server.hasPendingConnections(); }))
            return nullptr;
        return server.nextPendingConnection();
    }
    void type(const QString& s) const { QTest::keyClicks(text(), s); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) const { QTest::keyClick(text(), k, m); }
};

} // namespace

TEST(Terminal, EachQueryButtonSendsItsCommandWithCrLf)
{
    TerminalFixture f;
    const char* expected[8] = {"scansystem", "ShowSystem", "ShowIPconnect", "ShowPorts",
                               "GetDate", "GetClock", "GetDayofWeek", "Help"};
    const char* captions[8] = {"Scan System", "Show System", "Show IPconnect", "Show Ports",
                               "Get Date", "Get Clock", "Get Day", "Help"};
    for (int i = 0; i < 8; ++i) {
        f.link->clear_send_buffer();
        QTest::mouseClick(f.term->Sys_Command(i), Qt::LeftButton);
        EXPECT_EQ(f.link->Sende_Puffer(), QByteArray(expected[i]) + "\r\n") << i;
        EXPECT_EQ(f.link->Sende_Roh(), 1);
        EXPECT_EQ(f.link->pending_line(), QByteArray(expected[i]) + "\r\n");
        EXPECT_EQ(f.term->Sys_Command(i)->text(), captions[i]);
    }
    EXPECT_EQ(f.term->Sys_Command(3)->toolTip(), "Geräte-Anschlüsse und deren Treiber auflisten");
    EXPECT_EQ(f.term->Sys_Command(8)->text(), "Senden");
    EXPECT_EQ(f.term->windowTitle(), "Kavelo Terminal-Programm");
}

TEST(Terminal, CommandBoxHistoryAndTilde)
{
    TerminalFixture f;
    QComboBox* cmd = f.term->EingabeKommando();
    cmd->setEditText("ShowPorts");
    QTest::mouseClick(f.term->Sys_Command(8), Qt::LeftButton);
    EXPECT_EQ(f.link->Sende_Puffer(), "ShowPorts\r\n");
    cmd->setEditText("ShowPorts ");
    QTest::mouseClick(f.term->Sys_Command(8), Qt::LeftButton);
    EXPECT_EQ(f.link->Sende_Puffer(), "ShowPorts \r\n");

    // Enter in the command box acts as "Senden"; "~" lines go out without CR LF.
    cmd->lineEdit()->setFocus();
    cmd->setEditText("");
    QTest::keyClicks(cmd->lineEdit(), "SET[0:1]=1~");
    QTest::keyClick(cmd->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(f.link->Sende_Puffer(), "SET[0:1]=1~");
    EXPECT_EQ(f.link->Sende_Roh(), 1);
    cmd->setEditText("SET[0:1]=1~");
    QTest::keyClick(cmd->lineEdit(), Qt::Key_Enter);
    EXPECT_EQ(f.term->history(), (QStringList{"ShowPorts", "SET[0:1]=1~"}));

    // The window system hands keys to the combo box that has the focus, not to its line box.
    f.link->clear_send_buffer();
    cmd->setEditText("GETVAR[124] VAR=1");
    QTest::keyClick(cmd, Qt::Key_Return);
    EXPECT_EQ(f.link->Sende_Puffer(), "GETVAR[124] VAR=1\r\n");
    EXPECT_EQ(f.term->history().last(), "GETVAR[124] VAR=1");

    // Blank text: nothing sent, the typed-line buffer emptied.
    f.link->clear_send_buffer();
    f.type("abc");
    cmd->setEditText("   ");
    QTest::mouseClick(f.term->Sys_Command(8), Qt::LeftButton);
    EXPECT_TRUE(f.link->Sende_Puffer().isEmpty());
    EXPECT_TRUE(f.term->typed_line().isEmpty());
}

TEST(Terminal, TypedLinesGoOutAsTyped)
{
    TerminalFixture f;
    f.type("GetDaX");
    f.key(Qt::Key_Backspace);
    f.type("te");
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.link->Sende_Puffer(), "GetDate\r\n");
    EXPECT_TRUE(f.term->typed_line().isEmpty());

    // Typed in the middle of older text: the line as typed, whatever the area shows.
    f.text()->setPlainText("older text here\n");
    QTextCursor c = f.text()->textCursor();
    c.setPosition(3);
    f.text()->setTextCursor(c);
    f.type("Help");
    f.key(Qt::Key_Enter);
    EXPECT_EQ(f.link->Sende_Puffer(), "Help\r\n");
}

TEST(Terminal, RightClickPasteAndCtrlV)
{
    TerminalFixture f;
    QGuiApplication::clipboard()->setText("ShowSystem");

    // Right click, paste through the box's menu, Enter: the clipboard text with CR LF.
    QTest::mouseClick(f.text()->viewport(), Qt::RightButton);
    f.text()->insertPlainText("ShowSystem");
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.link->Sende_Puffer(), "ShowSystem\r\n");

    // Right click, no paste, Enter: nothing; the next Enter sends the typed line.
    f.link->clear_send_buffer();
    f.type("GetClock");
    QTest::mouseClick(f.text()->viewport(), Qt::RightButton);
    f.key(Qt::Key_Return);
    EXPECT_TRUE(f.link->Sende_Puffer().isEmpty());
    EXPECT_EQ(f.term->typed_line(), "GetClock");
    f.link->clear_send_buffer();
    QTest::mouseClick(f.text()->viewport(), Qt::LeftButton);
    f.term->Terminal_Text()->setFocus();
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.link->Sende_Puffer(), "GetClock\r\n");

    // Ctrl+V: the clipboard text unchanged, and the area pastes it.
    QGuiApplication::clipboard()->setText("A\r\nB");
    f.text()->clear();
    f.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.link->Sende_Puffer(), "A\r\nB");
    EXPECT_TRUE(f.text()->toPlainText().contains("B"));
}

TEST(Terminal, ReceivedTextAppendsAtEndAndIsCut)
{
    TerminalFixture f;
    f.text()->setPlainText("first\n");
    QTextCursor c = f.text()->textCursor();
    c.setPosition(2);
    f.text()->setTextCursor(c);
    f.link->distribute_chunk("[0] CLOCK=12:00\r\n");
    EXPECT_EQ(f.text()->toPlainText(), "first\n[0] CLOCK=12:00\n");
    EXPECT_EQ(f.text()->textCursor().position(), f.text()->toPlainText().size());

    // Bytes above 7F are shown as CP1252 characters.
    f.link->distribute_chunk(QByteArray("\x80\xe4\n", 3));
    EXPECT_TRUE(f.text()->toPlainText().endsWith(QString::fromUtf8("€ä\n")));

    // Not while an IR code is being learned.
    f.link->set_IR_Lernstatus(100);
    f.link->distribute_chunk("hidden\n");
    EXPECT_FALSE(f.text()->toPlainText().contains("hidden"));
    f.link->set_IR_Lernstatus(0);

    // 6000 characters stay; the 6001st cuts the text to its last 4000.
    f.text()->setPlainText(QString(5999, 'a'));
    f.link->distribute_chunk("b");
    EXPECT_EQ(f.text()->toPlainText().size(), 6000);
    QByteArray more(1, 'c');
    f.link->distribute_chunk(more);
    const QString t = f.text()->toPlainText();
    EXPECT_EQ(t.size(), 4000);
    EXPECT_TRUE(t.endsWith("abc"));
    EXPECT_EQ(f.text()->textCursor().position(), 4000);
}

TEST(Terminal, OneWindowPerLinkAndTopmostOption)
{
    QTemporaryDir dir;
    Schnittstellen_Parameter params;
    DeviceLink link(params, dir.filePath("KVL_Studio.INI"));
    link.set_timers_running(false);
    QWidget frame;
    attach_link_windows(link, &frame);
    KVL_Studio_Terminal* t1 = open_terminal(link, 1);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(open_terminal(link, 1), t1);
    EXPECT_TRUE(t1->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(t1->size(), QSize(587, 370));
    QPointer<KVL_Studio_Terminal> guard(t1);
    t1->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    KVL_Studio_Terminal* t2 = open_terminal(link, 0);
    ASSERT_NE(t2, nullptr);
    EXPECT_FALSE(t2->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(t2->history().isEmpty());
    t2->close();
}

TEST(Terminal, GetClockButtonOverTcpPeer)
{
    QTcpServer server;
    TerminalFixture f;
    QTcpSocket* peer = f.connect_to(server);
    ASSERT_NE(peer, nullptr);
    QTest::mouseClick(f.term->Sys_Command(5), Qt::LeftButton);
    f.link->send_tick();
    ASSERT_TRUE(wait_until([&] { return peer->bytesAvailable() >= 10; }));
    EXPECT_EQ(peer->readAll(), "GetClock\r\n");
    peer->write("[0] CLOCK=08:15:00\r\n");
    ASSERT_TRUE(wait_until([&] { return f.text()->toPlainText().contains("CLOCK"); }));
    EXPECT_EQ(f.text()->toPlainText(), "[0] CLOCK=08:15:00\n");
}

TEST(Terminal, SeparateWindowBesideTheMdiAreaAndLinkEndClosesIt)
{
    QTemporaryDir dir;
    Schnittstellen_Parameter params;
    auto link = std::make_unique<DeviceLink>(params, dir.filePath("KVL_Studio.INI"));
    QMdiArea mdi;
    mdi.resize(1000, 800);
    mdi.show();
    QMdiSubWindow* main_form = mdi.addSubWindow(new QWidget);
    main_form->showMaximized();
    attach_link_windows(*link, &mdi, &mdi);
    QPointer<KVL_Studio_Terminal> t = open_terminal(*link, 0);
    ASSERT_FALSE(t.isNull());
    QCoreApplication::processEvents();
    // Not an MDI child: the maximised main window stays as it is, the terminal keeps its size.
    EXPECT_TRUE(t->isWindow());
    EXPECT_EQ(mdi.subWindowList().size(), 1);
    EXPECT_TRUE(main_form->isMaximized());
    EXPECT_EQ(t->size(), QSize(twips_to_pixels(8800), twips_to_pixels(5500)));
    EXPECT_EQ(open_terminal(*link, 0), t.data());
    link.reset();
    EXPECT_TRUE(t.isNull());
    EXPECT_EQ(mdi.subWindowList().size(), 1);
}

// A controller sends a long run without line ends as fast as the socket takes it: the text area
// never holds more than its limit and shows the end of the run.
TEST(HostileFlood, ARunWithoutLineEndsNeverTakesTheTextAboveItsLimit)
{
    QTcpServer server;
    TerminalFixture f;
    QTcpSocket* peer = f.connect_to(server);
    ASSERT_NE(peer, nullptr);
    QTextDocument* doc = f.text()->document();
    qsizetype most = 0;
    QObject::connect(doc, &QTextDocument::contentsChange, [&] { most = qMax(most, qsizetype(doc->characterCount() - 1)); });
    qsizetype largest = 0; // what one read handed over
    QObject::connect(f.link.get(), &DeviceLink::terminal_echo, [&](const QByteArray& c) { largest = qMax(largest, c.size()); });
    QByteArray run(16 * 1024 * 1024, 'x');
    for (qsizetype i = 0; i < run.size(); ++i)
        run[i] = char('A' + i % 26);
    run += "<end of run>";
    peer->write(run);
    ASSERT_TRUE(wait_until([&] { return f.text()->toPlainText().endsWith("<end of run>"); }, 60000));
    const QString shown = f.text()->toPlainText();
    EXPECT_GE(shown.size(), KVL_Studio_Terminal::kTextKeep);
    EXPECT_TRUE(run.endsWith(shown.toLatin1())); // the run's end, nothing else
    EXPECT_LE(most, KVL_Studio_Terminal::kTextLimit);
    EXPECT_LE(largest, LinkConnection::kSocketReadBuffer); // the socket holds no more, the peer waits
}

// The command box's history is a drop-down list only: typing the start of an older command and
// pressing Enter sends exactly what was typed, in its own letter case.
TEST(Terminal, CommandBoxSendsWhatWasTypedNotAHistoryEntry)
{
    QTcpServer server;
    TerminalFixture f;
    ASSERT_NE(f.connect_to(server), nullptr);
    QList<QByteArray> sent;
    QObject::connect(f.link.get(), &DeviceLink::line_sent, [&](const QByteArray& line) { sent << line; });
    QComboBox* cmd = f.term->EingabeKommando();
    cmd->setFocus();
    auto enter = [&](const QString& typed) {
        cmd->setEditText(QString());
        QTest::keyClicks(cmd, typed);
        QTest::keyClick(cmd, Qt::Key_Return);
        f.link->send_tick();
        return sent.isEmpty() ? QByteArray() : sent.takeLast();
    };
    ASSERT_EQ(enter("GETVAR [2] VAR=9~"), "GETVAR [2] VAR=9~");
    ASSERT_EQ(enter("getclock[12]"), "getclock[12]\r\n");
    const struct {
        const char* typed;
        const char* sent;
    } cases[] = {
        {"GETVAR [2] VAR=", "GETVAR [2] VAR=\r\n"}, // a prefix of an older command
        {"GETVAR [2] VAR=9", "GETVAR [2] VAR=9\r\n"},
        {"GETC", "GETC\r\n"}, // another letter case
        {"GetClock[12]", "GetClock[12]\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enter(c.typed), QByteArray(c.sent)) << c.typed;
    EXPECT_EQ(f.term->history(), (QStringList{"GETVAR [2] VAR=9~", "getclock[12]", "GETVAR [2] VAR=", "GETVAR [2] VAR=9",
                                              "GETC", "GetClock[12]"}));
}

namespace {

// True when every pixel of the image has the colour of its first pixel.
bool uniform(const QImage& img)
{
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != first)
                return false;
    return true;
}

} // namespace

// The controller closes the link while the user works in the terminal in front of the frame: the
// "getrennt" box paints its text (grabbed from the screen, not uniformly black) and, once answered,
// the terminal is the active window again with its focus where it was.
TEST(TerminalDesktop, ConnectionLostBoxPaintsAndHandsTheFocusBackToTheTerminal)
{
    QTemporaryDir dir;
    Schnittstellen_Parameter params;
    params.Selektion = 2;
    params.IP_Addr = QStringLiteral("127.0.0.1");
    kvl::test::LoopbackPeer controller;
    ASSERT_TRUE(controller.listen());
    params.TCP_Port = controller.port();
    auto link = std::make_unique<DeviceLink>(params, dir.filePath("KVL_Studio.INI"));
    link->set_timers_running(false);
    QWidget frame;
    frame.setWindowTitle(QStringLiteral("Kavelo Studio"));
    frame.resize(900, 700);
    frame.show();
    attach_link_windows(*link, &frame);
    QPointer<KVL_Studio_Terminal> term = open_terminal(*link, 0);
    ASSERT_TRUE(term);
    term->activateWindow();
    ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == term; }, 3000));
    term->Terminal_Text()->setFocus();

    link->Verbindung_herstellen();
    ASSERT_TRUE(wait_until([&] { return link->tcp_state() == TcpState::Connected && controller.peer(); }, 5000));
    // Served first (the server spoke), then ended by the server.
    controller.peer()->write("HALLO.BACK\r\n");
    ASSERT_TRUE(wait_until([&] { return !link->Empfang_Letzter().isEmpty(); }));
    controller.peer()->disconnectFromHost();
    ASSERT_TRUE(wait_until([&] { return link->tcp_state() == TcpState::Closing; }));

    ScopedResponder real(std::make_shared<DialogResponder>());
    bool seen = false;
    QString text;
    bool painted = false;
    kvl::test::on_next_modal<QMessageBox>(
        [&](QMessageBox* box) {
            text = box->text();
            painted = wait_until(
                [&] {
                    const QImage img = box->screen()->grabWindow(box->winId()).toImage();
                    return !img.isNull() && !uniform(img);
                },
                3000);
            box->accept();
        },
        &seen);
    link->put_line("waiting\r\n");
    link->send_tick();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(text.contains(QStringLiteral("getrennt"))) << text.toStdString();
    EXPECT_TRUE(painted) << "the box stayed one colour";
    EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == term; }, 3000))
        << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
    EXPECT_EQ(QApplication::focusWidget(), term->Terminal_Text());
}

// The designer as a user meets it on a desktop: the main window minimised and restored with the
// floating toolbox, and the link's dialog and messages from the terminal against the virtual
// server program (running, ended, not there).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/ui/prompt.h"
#include "designer/link/ui/rs_eingabe.h"

using namespace kvl;
using test::answer_when_shown;
using test::wait_until;
using test::PandrelAssembled;

namespace {

// Stands in for the window manager: a window mapped minimised takes the window it belongs to
// down with it (openbox minimises a window's whole chain of owners).
class MinimisesTheOwner : public QObject {
public:
    MinimisesTheOwner(QWidget& child, QWidget& owner)
        : QObject(&child), owner_(owner)
    {
        child.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show && static_cast<QWidget*>(watched)->isMinimized())
            owner_.setWindowState(owner_.windowState() | Qt::WindowMinimized);
        return false;
    }

private:
    QWidget& owner_;
};

class UserMeetsDesignerWindow : public PandrelAssembled {};

// The link's windows: the terminal opened from the main window, the virtual server program on a
// port of its own.
class UserMeetsDesignerLink : public PandrelAssembled {
protected:
    void SetUp() override
    {
        PandrelAssembled::SetUp();
        // The server with the demo's studio project, so that it answers; the designer opens none.
        ASSERT_FALSE(copy_demo().isEmpty());
        const QString studio = QDir(folder.projects_folder()).filePath(QStringLiteral("Demo/Demo.KVL"));
        ASSERT_TRUE(server.start({studio})) << server.error_output().toStdString();
        ASSERT_TRUE(start({}));
    }
    DesignerLink& link() { return program->link()->link(); }
    QWidget* active() const { return QApplication::activeWindow(); }

    // Extras > Terminal, the user working in it.
    pandrel::KVL_Studio_Terminal* open_terminal()
    {
        program->frame().run(DesignerCommand::Terminal);
        pandrel::KVL_Studio_Terminal* t = program->link()->terminal();
        if (!t)
            return nullptr;
        t->activateWindow();
        return wait_until([&] { return active() == t; }) ? t : nullptr;
    }
    // A command typed into the terminal's command box and sent; the link is closed, so the
    // connection dialog comes up: `answer` fills it in (after noting what it offers).
    void send_from_terminal(pandrel::KVL_Studio_Terminal* t, std::function<void(pandrel::RS_EINGABE*)> answer)
    {
        answer_when_shown<pandrel::RS_EINGABE>([this, answer](pandrel::RS_EINGABE* d) {
            dialog_parent = d->parentWidget();
            offered_host = d->editHostName()->text();
            offered_port = d->editPortNr()->text();
            answer(d);
        });
        t->EingabeKommando()->setEditText(QStringLiteral("GetClock"));
        QTest::mouseClick(t->Sys_Command(8), Qt::LeftButton); // "Senden"
    }
    // The server ends while the link is idle: its message; the next command from the terminal
    // meets the closed link and the connection dialog again, which `answer` fills in.
    void lose_server(pandrel::KVL_Studio_Terminal* t, std::function<void(pandrel::RS_EINGABE*)> answer)
    {
        // Served: the server has answered (a server that closes the link before a word turns it away).
        ASSERT_TRUE(server_shows(QStringLiteral("HALLO"), QStringLiteral("HALLO.BACK")));
        ASSERT_TRUE(wait_until([&] { return link().Direktkommando_Flag() == 0; }));
        server.stop();
        ASSERT_TRUE(wait_until([&] { return link().tcp_state() == TcpState::Closed; }, 8000));
        dialog_parent = nullptr;
        send_from_terminal(t, answer);
    }
    static void cancel(pandrel::RS_EINGABE* d) { d->cancel_button()->click(); }
    static std::function<void(pandrel::RS_EINGABE*)> tcp_to(quint16 port)
    {
        return [port](pandrel::RS_EINGABE* d) {
            d->COM_Sel(2)->setChecked(true);
            d->editHostName()->setText(QStringLiteral("127.0.0.1"));
            d->editPortNr()->setText(QString::number(port));
            d->ok_button()->click();
        };
    }

    test::TolvaneProcess server;
    QPointer<QWidget> dialog_parent;
    QString offered_host, offered_port;
};

} // namespace

// Minimised with a project open and the toolbox floating, then restored as the window manager
// restores it, three times: the main window and its toolbox come back and stay.
TEST_F(UserMeetsDesignerWindow, RestoredAfterMinimisingTheMainWindowAndItsToolboxStayShown)
{
    Design_Toolbox* tb = start_demo();
    ASSERT_TRUE(tb);
    pandrel::MDIForm1& main = program->frame();
    MinimisesTheOwner wm(*tb, main);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // Both windows shown on the screen first: an exposure still on its way when the toolbox is
        // minimised comes as a new Show of the minimised toolbox (Qt shows what a minimise hid
        // when its window is exposed), which the stand-in takes as a map and minimises the owner.
        ASSERT_TRUE(wait_until([&] {
            return main.windowHandle() && main.windowHandle()->isExposed() && tb->windowHandle() &&
                   tb->windowHandle()->isExposed();
        }));
        // The window manager minimises the main window and the toolbox that belongs to it.
        tb->setWindowState(tb->windowState() | Qt::WindowMinimized);
        main.setWindowState(main.windowState() | Qt::WindowMinimized);
        ASSERT_TRUE(wait_until([&] { return tb->isHidden(); }));
        // Restored from the window list.
        main.setWindowState(main.windowState() & ~Qt::WindowMinimized);
        ASSERT_FALSE(main.isMinimized());
        ASSERT_TRUE(wait_until([&] { return tb->isVisible() || main.isMinimized(); }));
        EXPECT_FALSE(main.isMinimized());
        EXPECT_FALSE(tb->isMinimized());
        // The main window's next ticks leave both as they are.
        main.Program_Timer_tick();
        main.Program_Timer_tick();
        EXPECT_TRUE(main.isVisible() && !main.isMinimized());
        EXPECT_TRUE(tb->isVisible() && tb->isFloating());
    }
}

// From the terminal: the connection dialog, the successful connect and the server's loss keep
// the terminal in front: the dialogs and the message are the terminal's, and it is the active
// window after each.
TEST_F(UserMeetsDesignerLink, TheTerminalStaysInFrontThroughConnectAndServerLoss)
{
    pandrel::KVL_Studio_Terminal* t = open_terminal();
    ASSERT_TRUE(t);
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("127.0.0.1 : %1 - wurde durch Server getrennt !").arg(server.port()));
    ScopedResponder guard(script);

    send_from_terminal(t, tcp_to(server.port()));
    ASSERT_TRUE(wait_until([&] { return link().tcp_state() == TcpState::Connected; }, 8000));
    EXPECT_EQ(dialog_parent.data(), t);
    EXPECT_TRUE(wait_until([&] { return active() == t; }));

    lose_server(t, cancel);
    ASSERT_TRUE(wait_until([&] { return !script->seen().isEmpty() && dialog_parent; }, 8000));
    EXPECT_EQ(script->seen_parents().value(0).data(), t);
    EXPECT_EQ(dialog_parent.data(), t);
    EXPECT_TRUE(wait_until([&] { return active() == t; }));
    EXPECT_TRUE(t->isVisible());
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// The link to the server is lost with no project open: the connection dialog that comes back
// offers the address and port just used, not 8010.
TEST_F(UserMeetsDesignerLink, AfterALostLinkTheDialogOffersTheAddressAndPortJustUsed)
{
    ASSERT_NE(server.port(), 8010);
    pandrel::KVL_Studio_Terminal* t = open_terminal();
    ASSERT_TRUE(t);
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("wurde durch Server getrennt"));
    ScopedResponder guard(script);
    send_from_terminal(t, tcp_to(server.port()));
    ASSERT_TRUE(wait_until([&] { return link().tcp_state() == TcpState::Connected; }, 8000));
    EXPECT_EQ(offered_port, QStringLiteral("8010")); // the first time: the settings' port

    lose_server(t, cancel);
    ASSERT_TRUE(wait_until([&] { return dialog_parent; }, 8000));
    EXPECT_EQ(offered_host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(offered_port, QString::number(server.port()));

    // Menu "Verbindung" of the main window offers the same.
    test::on_next_modal<pandrel::RS_EINGABE>([&](pandrel::RS_EINGABE* d) {
        offered_port = d->editPortNr()->text();
        d->cancel_button()->click();
    });
    program->frame().run(DesignerCommand::Verbindung);
    EXPECT_EQ(offered_port, QString::number(server.port()));
}

// Nobody listens on the port chosen: one message, "nicht möglich", over the terminal, which is in
// front afterwards; no "ist unterbrochen" follows. A later connect to the server clears the
// refusal from the status line.
TEST_F(UserMeetsDesignerLink, ARefusedConnectIsSaidOnceAndForgottenOnceConnected)
{
    pandrel::KVL_Studio_Terminal* t = open_terminal();
    ASSERT_TRUE(t);
    const test::ClosedTcpPort closed;
    const quint16 nobody = closed.port();
    ASSERT_NE(nobody, 0);
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("127.0.0.1 : %1 - nicht möglich !").arg(nobody));
    ScopedResponder guard(script);
    QLabel* status = program->frame().Design_Progr_InfoLabel();

    send_from_terminal(t, tcp_to(nobody));
    ASSERT_TRUE(wait_until([&] { return !script->seen().isEmpty(); }, 8000));
    EXPECT_EQ(dialog_parent.data(), t);
    EXPECT_EQ(script->seen_parents().value(0).data(), t);
    EXPECT_TRUE(status->text().contains(QStringLiteral("10061"))) << status->text().toStdString();
    link().transmit_tick();
    link().transmit_tick();
    EXPECT_EQ(script->seen().size(), 1);
    EXPECT_EQ(link().tcp_state(), TcpState::Closed);
    EXPECT_TRUE(wait_until([&] { return active() == t; }));

    send_from_terminal(t, tcp_to(server.port()));
    ASSERT_TRUE(wait_until([&] { return link().tcp_state() == TcpState::Connected; }, 8000));
    EXPECT_FALSE(status->text().contains(QStringLiteral("10061"))) << status->text().toStdString();
    EXPECT_EQ(script->seen().size(), 1);
    EXPECT_TRUE(wait_until([&] { return active() == t; }));
}

// The designer's link as a user meets it against the virtual server program: a server that ends
// while the link is idle is said at once, and a server whose one client slot is taken says so.
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/ui/prompt.h"
#include "designer/link/ui/rs_eingabe.h"
#include "virtual_server/tests/tolvane_process.h"

using namespace kvl;
using test::wait_until;

namespace {

class UserMeetsLinkLoss : public test::PandrelAssembled {
protected:
    void SetUp() override
    {
        PandrelAssembled::SetUp();
        // The server with the demo's studio project: it answers once that is loaded.
        ASSERT_FALSE(copy_demo().isEmpty());
        const QString studio = QDir(folder.projects_folder()).filePath(QStringLiteral("Demo/Demo.KVL"));
        ASSERT_TRUE(server.start({studio})) << server.error_output().toStdString();
        ASSERT_TRUE(start({}));
    }
    DesignerLink& link() { return program->link()->link(); }

    // A command from the terminal with the link closed: the connection dialog comes up and is
    // answered with the server's address.
    pandrel::KVL_Studio_Terminal* connect_from_terminal()
    {
        program->frame().run(DesignerCommand::Terminal);
        pandrel::KVL_Studio_Terminal* t = program->link()->terminal();
        if (!t)
            return nullptr;
        test::answer_when_shown<pandrel::RS_EINGABE>([this](pandrel::RS_EINGABE* d) {
            d->COM_Sel(2)->setChecked(true);
            d->editHostName()->setText(QStringLiteral("127.0.0.1"));
            d->editPortNr()->setText(QString::number(server.port()));
            d->ok_button()->click();
        });
        t->EingabeKommando()->setEditText(QStringLiteral("GetClock"));
        QTest::mouseClick(t->Sys_Command(8), Qt::LeftButton); // "Senden"
        return t;
    }
    QString peer() const { return QStringLiteral("Verbindung - 127.0.0.1 : %1 ").arg(server.port()); }

    test::TolvaneProcess server;
};

} // namespace

// Connected and answered, then the server is killed while nothing waits to be sent: the message
// comes at once, once, and the link is closed.
TEST_F(UserMeetsLinkLoss, AServerKilledWhileTheLinkIsIdleIsSaidAtOnce)
{
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(peer() + QStringLiteral("- wurde durch Server getrennt !"));
    ScopedResponder guard(script);
    pandrel::KVL_Studio_Terminal* t = connect_from_terminal();
    ASSERT_TRUE(t);
    ASSERT_TRUE(wait_until([&] { return link().tcp_state() == TcpState::Connected; }, 8000));
    ASSERT_TRUE(server_shows(QStringLiteral("HALLO"), QStringLiteral("HALLO.BACK")));
    ASSERT_TRUE(wait_until([&] { return link().Direktkommando_Flag() == 0 && link().transmit_queue().empty(); }));

    server.process().kill();
    ASSERT_TRUE(wait_until([&] { return !script->seen().isEmpty(); }, 5000)) << "the lost link was not said";
    EXPECT_EQ(script->seen().value(0).text, peer() + QStringLiteral("- wurde durch Server getrennt !"));
    EXPECT_EQ(link().tcp_state(), TcpState::Closed);
    EXPECT_EQ(link().tcp_led(), LedState::Red);
    EXPECT_TRUE(program->link()->link().Verbindung_Daten().isEmpty());
    // Said once: the following ticks add nothing.
    for (int i = 0; i < 4; ++i)
        link().transmit_tick();
    EXPECT_EQ(script->seen().size(), 1);
}

// Another program holds the server's one client slot: the designer's connect is closed by the
// server as it comes up, and the message says the server serves another client, once. The holder
// keeps its slot.
TEST_F(UserMeetsLinkLoss, AServerServingAnotherClientIsSaidSo)
{
    {
        // The project is loaded: the server answers.
        test::LineClient probe;
        ASSERT_TRUE(probe.connect_to(server.port()));
        ASSERT_TRUE(probe.probe("HALLO\r\n", nullptr, 10000));
    }
    test::LineClient holder;
    ASSERT_TRUE(holder.connect_served(server.port(), nullptr, 10000)) << "the holder is not served";
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(peer() + QStringLiteral("- Server bedient bereits einen anderen Client !"));
    ScopedResponder guard(script);
    ASSERT_TRUE(connect_from_terminal());
    ASSERT_TRUE(wait_until([&] { return !script->seen().isEmpty(); }, 8000)) << "the refusal was not said";
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    // Where the command had not gone out before the close, it still waits and the connection
    // dialog comes back: it is cancelled.
    QTimer cancel;
    cancel.setInterval(10);
    QObject::connect(&cancel, &QTimer::timeout, [] {
        auto* d = qobject_cast<pandrel::RS_EINGABE*>(QApplication::activeModalWidget());
        if (d && d->isVisible())
            d->cancel_button()->click();
    });
    cancel.start();
    ASSERT_TRUE(wait_until([&] { return link().Direktkommando_Flag() == 0 && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(link().tcp_state(), TcpState::Closed);
    for (int i = 0; i < 4; ++i)
        link().transmit_tick();
    EXPECT_EQ(script->seen().size(), 1);
    EXPECT_EQ(holder.socket().state(), QAbstractSocket::ConnectedState);
}

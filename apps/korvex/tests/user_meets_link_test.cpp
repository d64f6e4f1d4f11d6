// The studio as a user meets it: a connection that nobody takes is said once; a server whose one
// client slot is taken says so, as the designer says it.
#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/ui/prompt.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/rs_eingabe.h"
#include "virtual_server/tests/tolvane_process.h"

using namespace kvl;
using test::wait_until;

namespace {

class UserMeetsStudioLink : public KorvexFixture {};

} // namespace

// Extras > Verbindung, TCP to a port nobody listens on: "nicht möglich", and nothing more: the
// link never came up, so no "ist unterbrochen" follows on the next ticks.
TEST_F(UserMeetsStudioLink, ARefusedConnectionIsSaidOnce)
{
    ASSERT_TRUE(start({}));
    DeviceLink& link = *program->link();
    const test::ClosedTcpPort closed;
    const quint16 nobody = closed.port();
    ASSERT_NE(nobody, 0);
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("127.0.0.1 : %1 - nicht möglich !").arg(nobody));
    ScopedResponder guard(script);
    auto* menu = w()->menu_bar()->findChild<QAction*>(QStringLiteral("mnu_Extras_Verbindung"));
    ASSERT_TRUE(menu);
    bool shown = false;
    test::on_next_modal<RS_EINGABE>(
        [&](RS_EINGABE* d) {
            d->COM_Sel(2)->setChecked(true);
            d->editHostName()->setText(QStringLiteral("127.0.0.1"));
            d->editPortNr()->setText(QString::number(nobody));
            d->ok_button()->click();
        },
        &shown);
    menu->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(wait_until([&] { return !script->seen().isEmpty(); }, 8000));
    link.send_tick();
    link.send_tick();
    EXPECT_EQ(script->seen().size(), 1);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(link.tcp_state(), TcpState::Closed);
    EXPECT_EQ(link.tcp_led(), LedState::Red);
}

// The virtual server serves one client: with the slot free the studio's link is served; with
// another program holding it (the designer linked to the server) the server closes the studio's
// connect as it comes up, and the message says the server serves another client, once, as the
// designer says it. The holder keeps its slot.
TEST_F(UserMeetsStudioLink, AServerServingAnotherClientIsSaidSo)
{
    const QString project = write_project(folder, catalogue_types(folder.catalogue_file()));
    ASSERT_TRUE(start({project}));
    test::TolvaneProcess server;
    ASSERT_TRUE(server.start({project})) << server.label().toStdString() << server.error_output().toStdString();
    DeviceLink& link = *program->link();
    Schnittstellen_Parameter& p = link.Verbindungs_Param();
    p.Selektion = 2;
    p.IP_Addr = QStringLiteral("127.0.0.1");
    p.TCP_Port = server.port();
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Verbindung - 127.0.0.1 : %1 - Server bedient bereits einen anderen Client !")
                               .arg(server.port()));
    ScopedResponder guard(script);

    // The slot free: served (the project is loaded once the server answers).
    ASSERT_TRUE(wait_until(
        [&] {
            if (link.tcp_state() != TcpState::Connected) {
                if (link.tcp_state() == TcpState::Closed)
                    link.Verbindung_herstellen();
                return false;
            }
            if (link.pending_line().isEmpty() && !link.Empfang_Antwort().contains("HALLO"))
                link.put_line("HALLO\r\n");
            return link.Empfang_Antwort().contains("HALLO");
        },
        10000))
        << "the studio is not served";
    link.clear_send_buffer();
    link.close_all();

    test::LineClient holder;
    ASSERT_TRUE(holder.connect_served(server.port(), nullptr, 10000)) << "the holder is not served";
    link.Verbindung_herstellen();
    ASSERT_TRUE(wait_until([&] { return !script->seen().isEmpty(); }, 8000)) << "the refusal was not said";
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(link.tcp_state(), TcpState::Closed);
    EXPECT_EQ(link.tcp_led(), LedState::Red);
    for (int i = 0; i < 4; ++i)
        link.send_tick();
    EXPECT_EQ(script->seen().size(), 1);
    EXPECT_EQ(holder.socket().state(), QAbstractSocket::ConnectedState);
}

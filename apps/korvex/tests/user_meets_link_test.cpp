// The studio as a user meets it: a connection that nobody takes is said once.
#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/ui/prompt.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/rs_eingabe.h"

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

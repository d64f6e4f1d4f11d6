// The link's windows and messages take their texts from the language file by number.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/language.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/rs_eingabe.h"
#include "studio/link/ui/terminal_window.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::wait_until;

namespace {

// Every text is "T<n>"; the blank numbers keep their German text.
struct LanguageFixture {
    test::ProgramFolder folder;
    QTemporaryDir dir;
    Schnittstellen_Parameter params;
    // Declared last, so the link is destroyed before the settings and the directory it was built
    // with.
    std::unique_ptr<DeviceLink> link;

    // Only the entries of numbers are written, and blank picks which of them get two spaces; a
    // number given in blank alone is missing from the file. For example {189, 190} with {190}
    // writes "T189" and "  ".
    explicit LanguageFixture(const QList<int>& numbers, const QList<int>& blank = {})
    {
        QMap<int, QString> texts;
        for (int n : numbers)
            texts[n] = blank.contains(n) ? QStringLiteral("  ") : QStringLiteral("T%1").arg(n);
        const QString lng = folder.write_language_file(texts);
        // Opened before the link and the windows exist, so that their texts can come from it.
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow.
        EXPECT_TRUE(Sprachdatei_oeffnen(lng));
        link = std::make_unique<DeviceLink>(params, dir.filePath("KVL_Studio.INI"));
        // With the timers off, a send tick happens only where a test calls it.
        link->set_timers_running(false);
    }
    // The language file is opened and closed by free functions, so it outlives the fixture unless
    // closed here, and tests that expect the German texts could then read "T" texts.
    ~LanguageFixture() { Sprachdatei_schliessen(); }
};

QStringList label_texts(const QWidget& w)
{
    QStringList l;
    // findChildren also descends into nested widgets. The order of the result carries no meaning
    // for the tests, which only look for a text in it.
    for (QLabel* label : w.findChildren<QLabel*>())
        l << label->text();
    return l;
}

} // namespace

TEST(LinkLanguage, ConnectionDialogTexts)
{
    LanguageFixture f({319, 320, 321, 322, 323, 324, 325, 326, 327, 87, 88, 60, 61}, {325});
    RS_EINGABE d(*f.link);
    EXPECT_EQ(d.windowTitle(), "T319");
    EXPECT_EQ(d.COM_Sel(1)->text(), "T320");
    EXPECT_EQ(d.COM_Sel(2)->text(), "T327");
    const QStringList labels = label_texts(d);
    for (const char* t : {"T321", "T322", "T323", "T324", "T326", "T87", "T88"})
        EXPECT_TRUE(labels.contains(t)) << t;
    EXPECT_TRUE(labels.contains(QString::fromUtf8("Paritäts-Bit"))) << labels.join('|').toStdString();
    EXPECT_EQ(d.ok_button()->text(), "T60");
    EXPECT_EQ(d.cancel_button()->text(), "T61");
    // The list entries are not translated.
    EXPECT_EQ(d.Parity()->itemText(0), " (none)     ");
}

TEST(LinkLanguage, TerminalTextsKeepTheTag)
{
    LanguageFixture f({189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199}, {190});
    KVL_Studio_Terminal t(*f.link, 0);
    EXPECT_EQ(t.windowTitle(), "T189");
    EXPECT_EQ(t.property("Tag").toString(), "Kavelo Terminal-Programm");
    EXPECT_TRUE(label_texts(t).contains("Kommando"));
    EXPECT_EQ(t.Sys_Command(8)->text(), "T191");
    // The tooltip number is 192 plus the button index: button 0 shows T192, button 7 shows T199.
    // 191 lies outside this run, as the caption of button 8.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t.Sys_Command(i)->toolTip(), QStringLiteral("T%1").arg(192 + i)) << i;
    // Captions of the query buttons have no text numbers.
    EXPECT_EQ(t.Sys_Command(5)->text(), "Get Clock");
}

TEST(LinkLanguage, LinkMessagesTakeTheirNumbers)
{
    LanguageFixture f({18, 306, 443, 444, 445, 556, 557, 558, 559, 560});
    // Both lists grow together and are not cleared between the parts of the test, so the expected
    // counts run 1, 2, 3.
    QStringList messages, titles;
    QObject::connect(f.link.get(), &DeviceLink::message_requested, [&](const QString& t, const QString& ti, bool) {
        messages << t;
        titles << ti;
    });
    QStringList infos;
    QObject::connect(f.link.get(), &DeviceLink::status_text_changed, [&](const QString& t) { infos << t; });

    // An invalid setting: 559 under 556, status 557 then 556.
    f.params.Selektion = 1;
    f.params.Baud = "      ";
    f.link->Verbindung_herstellen();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "T559");
    EXPECT_EQ(titles[0], "T556");
    EXPECT_TRUE(infos.contains("T557"));
    EXPECT_EQ(f.link->RS_Progr_InfoLabel(), "T556");

    // The peer's close: 18 " - " address " " 444, title 18.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    f.params.Selektion = 2;
    f.params.IP_Addr = "127.0.0.1";
    f.params.TCP_Port = server.serverPort();
    f.link->set_connection_dialog_showing(true);
    f.link->Verbindung_herstellen();
    // Both ends are awaited: the client may be connected before the server has taken the
    // connection in, and nextPendingConnection would then return null.
    ASSERT_TRUE(wait_until([&] { return f.link->tcp_state() == TcpState::Connected && server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    // Served first (the peer spoke): its close ends a served link.
    peer->write("HALLO.BACK\r\n");
    ASSERT_TRUE(wait_until([&] { return !f.link->Empfang_Letzter().isEmpty(); }));
    peer->disconnectFromHost();
    ASSERT_TRUE(wait_until([&] { return f.link->tcp_state() == TcpState::Closing; }));
    // Noticing the close only moves the state to Closing; the message comes with this tick.
    f.link->send_tick();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], QStringLiteral("T18 - 127.0.0.1 : %1 T444").arg(f.params.TCP_Port));
    EXPECT_EQ(titles[1], "T18");

    // A refused connect: status 306 and 443, and nothing more on the next tick.
    const kvl::test::ClosedTcpPort closed;
    ASSERT_NE(closed.port(), 0);
    f.params.TCP_Port = closed.port();
    f.link->Verbindung_herstellen();
    // Here the message arrives while events are processed, without a tick. The wait accepts three
    // or more, and the exact count is asserted afterwards to catch a double report.
    ASSERT_TRUE(wait_until([&] { return messages.size() >= 3; }));
    EXPECT_TRUE(f.link->RS_Progr_InfoLabel().startsWith("T306:  ")) << f.link->RS_Progr_InfoLabel().toStdString();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[2], QStringLiteral("T18 - 127.0.0.1 : %1 T443").arg(f.params.TCP_Port));
    f.link->send_tick();
    EXPECT_EQ(messages.size(), 3);
}

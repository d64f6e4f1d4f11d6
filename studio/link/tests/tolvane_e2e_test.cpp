// The link and the terminal against the real virtual server program.
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "studio/core/project_file.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::wait_until;

// Saves a one-system project, starts the program on it, connects a link over TCP and clicks the
// terminal's button until a clock reply shows up in the text area.
TEST(TolvaneEndToEnd, GetClockFromTheTerminalButton)
{
    const QString program = QDir(kvl::test::program_dir()).filePath("tolvane");
    // The tests target depends on the program: a missing one is a failure, not a skip.
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString() << " is not built";

    // Declared ahead of the server and the link, so it is destroyed after them and the paths
    // handed to both stay valid while they run.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Projekt_Daten project;
    SYS_Datensatz s;
    s.Katalog_Nr = 1;
    s.Name = QStringLiteral("Wohnzimmer");
    s.DevNr = 12;
    s.Dev_ID = QStringLiteral("KVLC1");
    s.IP = QStringLiteral("127.0.0.1");
    project.append(s);
    const QString project_path = dir.filePath("Fixture/Fixture.KVL");
    QDir().mkpath(dir.filePath("Fixture"));
    ASSERT_TRUE(Projekt_speichern(project, project_path, QStringLiteral("Fixture")));

    kvl::test::TolvaneProcess server;
    ASSERT_TRUE(server.start({project_path})) << server.label().toStdString() << server.error_output().toStdString();
    const quint16 port = server.port();

    Schnittstellen_Parameter params;
    // 2 selects TCP and 1 the serial port, the same values the connection dialog stores on OK.
    params.Selektion = 2;
    params.IP_Addr = QStringLiteral("127.0.0.1");
    params.TCP_Port = port;
    DeviceLink link(params, dir.filePath("KVL_Studio.INI"));
    QWidget frame;
    attach_link_windows(link, &frame);
    link.Verbindung_herstellen();
    ASSERT_TRUE(wait_until([&] { return link.tcp_state() == TcpState::Connected; }, 5000));
    EXPECT_EQ(link.tcp_led(), LedState::Green);

    KVL_Studio_Terminal* term = open_terminal(link);
    ASSERT_NE(term, nullptr);
    // The multiline option lets ^ match at the start of each line, so the reply is found below
    // other terminal output too.
    static const QRegularExpression clock(QStringLiteral(R"(^\[\d+\] CLOCK=\S+)"),
                                          QRegularExpression::MultilineOption);
    // The server answers once its project is loaded (on its next step): press again until then.
    bool answered = false;
    // Holds just the latest line, so repeated presses still compare against one command.
    QByteArray sent;
    QObject::connect(&link, &DeviceLink::line_sent, [&](const QByteArray& l) { sent = l; });
    // Up to 12 presses with a wait of 700 ms each, so the loop gives up after about 8.4 seconds.
    for (int i = 0; i < 12 && !answered; ++i) {
        QTest::mouseClick(term->Sys_Command(5), Qt::LeftButton);
        answered = wait_until([&] { return clock.match(term->Terminal_Text()->toPlainText()).hasMatch(); }, 700);
    }
    EXPECT_TRUE(answered) << term->Terminal_Text()->toPlainText().toStdString();
    EXPECT_EQ(sent, "GetClock\r\n");
    // Checks the reply held by the link as well, independent of what the text area shows.
    EXPECT_TRUE(clock.match(QString::fromLatin1(link.Empfang_Antwort())).hasMatch());
    term->close();

    link.close_all();
    server.stop();
}

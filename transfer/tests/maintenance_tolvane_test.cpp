// The connection checks against the real virtual server program.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "studio/core/project_file.h"
#include "studio/link/device_link.h"
#include "transfer/firmware_update.h"
#include "transfer/link_transfer.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::wait_until;

namespace {

// Ticks until the machine is idle; after a tick that sent a line, waits for the server's answer.
bool run_check(MaintenanceSteps& m, DeviceLink& link, const QList<QByteArray>& sent)
{
    // The bound of 40 ticks keeps a machine that never becomes idle from hanging the test; the
    // final check then returns false.
    for (int i = 0; i < 40 && m.step() != 0; ++i) {
        // The list is filled by the caller's line_sent handler, so it can grow during the tick and
        // the waits although it is const here.
        const qsizetype before = sent.size();
        m.tick();
        // A line may still be pending after the tick. Only once it is out does the size of the
        // list tell whether this tick sent something.
        if (!wait_until([&] { return link.pending_line().isEmpty(); }))
            return false;
        // Ticks by hand run much faster than a timer. Without this wait the machine could use up
        // its tries before the server replies, and the check would fail for the wrong reason.
        if (sent.size() > before && !wait_until([&] { return !link.Empfang_Antwort().isEmpty(); }))
            return false;
    }
    return m.step() == 0;
}

} // namespace

TEST(MaintenanceTolvane, TheVirtualServerFailsTheConnectionChecks)
{
    const QString program = QDir(test::program_dir()).filePath("tolvane");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString() << " is not built";
    QTemporaryDir dir;
    Projekt_Daten project;
    SYS_Datensatz s;
    s.Katalog_Nr = 1;
    s.Name = QStringLiteral("Wohnzimmer");
    s.DevNr = 12;
    s.Dev_ID = QStringLiteral("KVLC1");
    project.append(s);
    QDir().mkpath(dir.filePath("P"));
    ASSERT_TRUE(Projekt_speichern(project, dir.filePath("P/P.KVL"), QStringLiteral("P")));
    test::TolvaneProcess server;
    ASSERT_TRUE(server.start({dir.filePath("P/P.KVL")})) << server.error_output().toStdString();

    Schnittstellen_Parameter params;
    params.Selektion = 2;
    params.IP_Addr = QStringLiteral("127.0.0.1");
    // The port is read after the server has started, because it belongs to the running process.
    params.TCP_Port = server.port();
    DeviceLink link(params, dir.filePath("KVL_Studio.INI"));
    QList<QByteArray> sent;
    // Connected before the connection is opened, so that no line goes uncounted.
    QObject::connect(&link, &DeviceLink::line_sent, [&](const QByteArray& l) { sent << l; });
    link.Verbindung_herstellen();
    ASSERT_TRUE(wait_until([&] { return link.tcp_state() == TcpState::Connected; }));
    // The server answers once its project is loaded; the checks start once every probe is answered.
    ASSERT_TRUE(test::ask_until_answered([&] { link.put_line("HALLO\r\n"); },
                                         [&] { return !link.Empfang_Antwort().isEmpty(); },
                                         [&] { link.put_line("S_C PROBED\r\n"); },
                                         [&] { return link.Empfang_Antwort().contains("S_C PROBED"); }, 10000, 500));
    // The probes left text in the receive buffer and lines in the list. Both are emptied so that
    // the checks start from nothing and the counts below are exact.
    link.clear_Empfang_Antwort();
    sent.clear();

    // The link transfer: two HALLOs, no panel, nothing else sent.
    LinkTransfer transfer(link, {12, "Wohnzimmer", "/cf/"}, dir.path(), {"12_1.out"});
    // Steps now advance only through run_check, which keeps them in time with the server's
    // answers.
    transfer.set_manual_ticks(true);
    transfer.Kabel_ok();
    ASSERT_TRUE(run_check(transfer, link, sent));
    EXPECT_EQ(transfer.status_text(), QString::fromUtf8("Keine Verbindung möglich !!"));
    EXPECT_FALSE(transfer.panel_visible());
    // The server does answer, but with dots where the check wants blanks, so the failure comes
    // from the text and not from silence.
    EXPECT_EQ(QString::fromLatin1(link.Empfang_Antwort()).trimmed(), "[0].HALLO.BACK.from.virtual KVLServer");
    transfer.TransferStarten(); // the panel is hidden: no transfer
    EXPECT_EQ(sent, (QList<QByteArray>{"HALLO\r\n", "HALLO\r\n"}));

    // The firmware check of the directly connected device: three HALLOs, no version query.
    test::write_file_bytes(dir.filePath("fw.FWQ"), "[INFOS]\r\nKENNUNG=Kavelo-Firmware-File\r\nTARGET_DEV_ID=KVLC1\r\n"
                                                   "VERSION=2.0\r\nFILE_NAME=fw.bin\r\nDEST_NAME=fw.bin\r\n");
    // The firmware has to exist with content beside its information file, or the choice itself
    // would be refused.
    test::write_file_bytes(dir.filePath("fw.bin"), "firmware");
    FirmwareUpdate firmware(link, dir.path());
    firmware.set_manual_ticks(true);
    QStringList notices;
    // Listening starts before the file is chosen, so a notice from that step would show up as an
    // extra title below.
    QObject::connect(&firmware, &FirmwareUpdate::notice,
                     [&](const QString&, const QString& title, NoticeIcon) { notices << title; });
    firmware.choose_info_file("fw.FWQ");
    firmware.Device_Checking();
    // The three greetings expected below are counted from here, so they are the ones sent during
    // the ticks.
    sent.clear();
    ASSERT_TRUE(run_check(firmware, link, sent));
    EXPECT_EQ(sent, (QList<QByteArray>{"HALLO\r\n", "HALLO\r\n", "HALLO\r\n"}));
    EXPECT_EQ(notices, QStringList{"Hinweis zum Firmware-Updating"});
    EXPECT_FALSE(firmware.upload_enabled());

    // The link is closed first, so the server does not vanish under an open connection.
    link.close_all();
    server.stop();
}

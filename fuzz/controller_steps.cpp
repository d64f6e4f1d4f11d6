// The step machines a controller's answers drive: the firmware update, the system transfer
// through the link, the configuration assistant and the IR learning (with its packet reader
// ir_learned_row). The link is a real serial link on a pseudo terminal of this process; the
// input is the controller's answers (raw, or picked from the usual ones) and the user's buttons
// between the ticks.
#include "common/ini_file.h"
#include "common/settings_records.h"
#include "fuzz/fuzz_support.h"
#include "platform/sound.h"
#include "studio/code_libraries/ir_learn.h"
#include "studio/core/korvex_state.h"
#include "studio/link/device_link.h"
#include "transfer/config_assistant.h"
#include "transfer/firmware_update.h"
#include "transfer/link_transfer.h"
#include <QDir>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// The controller's end of a pseudo terminal: whatever the link sends is read and dropped.
int pty_master = -1;

void drain()
{
    char buf[4096];
    while (::read(pty_master, buf, sizeof buf) > 0) { }
}

Schnittstellen_Parameter params;

DeviceLink& serial_link()
{
    static DeviceLink* link = [] {
        set_beep_handler([] {});
        pty_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        check(pty_master >= 0 && ::grantpt(pty_master) == 0 && ::unlockpt(pty_master) == 0);
        check(::fcntl(pty_master, F_SETFL, O_NONBLOCK) == 0);
        const QString ini = QDir(fuzz::scratch_dir()).filePath(QStringLiteral("KVL_Studio.INI"));
        check(INI_schreiben(ini, QStringLiteral("Schnittstelle"), QStringLiteral("COM1_Device"),
                            QString::fromLocal8Bit(::ptsname(pty_master))) == QLatin1String("ok"));
        params.Comport = QStringLiteral("1");
        params.Baud = QStringLiteral("9600");
        params.DataBit = QStringLiteral("8");
        params.StopBit = QStringLiteral("1");
        params.Parity = QStringLiteral("N");
        params.Selektion = 1;
        auto* l = new DeviceLink(params, ini);
        l->set_timers_running(false);
        l->Verbindung_herstellen();
        check(l->serial_open());
        QObject::connect(l, &DeviceLink::line_sent, [](const QByteArray& line) { check(line.endsWith("\r\n")); });
        return l;
    }();
    return *link;
}

// Answers a controller gives, for the fuzzer to pick.
const QByteArray kAnswers[] = {
    "[12] HALLO BACK\r\n",
    "O\r\n",
    "[12] O\r\n",
    "E\r\n",
    "[12] Version=KVLC1 S2.10.4 OK\r\n",
    "[12] DEVICE=12\r\n",
    "[12] takeover the setting\r\n",
    "[12] ERROR\r\n",
    QByteArray("\x0e\x06\xff\xff\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 15),
    "LEARN\r\n",
};

// One round: the link sends, the controller answers (or not), the user may press a button,
// the machine ticks.
template <typename Tick, typename Press>
void run_rounds(Input& in, DeviceLink& link, Tick tick, Press press)
{
    for (int round = 0; round < 300 && !in.empty(); ++round) {
        link.send_tick();
        drain();
        const uint8_t a = in.byte();
        switch (a & 7) {
        case 1: link.distribute_chunk(in.field()); break;
        case 2: link.distribute_chunk(kAnswers[(a >> 3) % std::size(kAnswers)]); break;
        case 3: press(a >> 3); break;
        default: break;
        }
        tick();
    }
}

void firmware(Input& in, DeviceLink& link, const QString& folder)
{
    const QByteArray id = in.field();
    const QByteArray version = in.field();
    const QByteArray fwq = "[INFOS]\r\nKENNUNG=Kavelo-Firmware-File\r\nTARGET_DEV_ID=" + id + "\r\nVERSION=" + version +
                           "\r\nFILE_NAME=fw.bin\r\nDEST_NAME=/fw.bin\r\nDESCRIPTION=x\r\n";
    fuzz::scratch_file(QStringLiteral("steps/fw.FWQ"), fwq);
    ini_forget(QDir(folder).filePath(QStringLiteral("fw.FWQ")));
    fuzz::scratch_file(QStringLiteral("steps/fw.bin"), in.chunk());
    FirmwareUpdate m(link, folder);
    m.set_manual_ticks(true);
    m.choose_info_file(QStringLiteral("fw.FWQ"));
    m.set_device_number(QString::fromLatin1(in.field()));
    m.Device_Checking();
    run_rounds(in, link, [&] { m.tick(); }, [&](int button) {
        switch (button % 4) {
        case 0: m.Upload_Start(); break;
        case 1: m.cancel_update(); break;
        case 2: m.Device_Checking(); break;
        default: m.restart_controller(); break;
        }
    });
    check(m.Update_Step() >= 0);
    m.close();
    check(m.Update_Step() == 0);
}

void transfer(Input& in, DeviceLink& link, const QString& folder)
{
    // Up to three files, and (bit 2) one that is missing, which ends the transfer as failed: without
    // it the transfer can finish.
    QStringList files;
    const uint8_t listed = in.byte();
    const int count = listed % 4;
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("12_%1.out").arg(i);
        fuzz::scratch_file(QStringLiteral("steps/") + name, in.chunk());
        files << name;
    }
    if (listed & 4)
        files << QStringLiteral("missing.mac");
    const TransferSystemMembers members{qint16(in.byte()), QStringLiteral("Wohnzimmer"), QStringLiteral("/cf/data/")};
    LinkTransfer m(link, members, folder, files);
    bool succeeded = false;
    QObject::connect(&m, &LinkTransfer::transfer_succeeded, [&] { succeeded = true; });
    m.set_manual_ticks(true);
    m.Kabel_ok();
    run_rounds(in, link, [&] {
        m.tick();
        check(m.files_bar().value <= m.files_bar().maximum || m.files_bar().maximum == 0);
        check(m.bytes_bar().value <= m.bytes_bar().maximum || m.bytes_bar().maximum == 0);
    }, [&](int button) {
        switch (button % 4) {
        case 0: m.TransferStarten(); break;
        case 1: m.Abbrechen(); break;
        case 2: m.Kabel_ok(); break;
        default: m.restart_controller(); break;
        }
    });
    // A transfer done had every file to send, and the missing one was not among them.
    check(!succeeded || (count > 0 && !(listed & 4)));
    m.Abbrechen();
}

void assistant(Input& in, DeviceLink& link)
{
    KonfigAssistMembers members;
    members.KonfigAssist_DevName = QStringLiteral("Kino");
    members.KonfigAssist_Dev_Nr = qint16(in.int16());
    members.KonfigAssist_Dev_IP = QString::fromLatin1(in.field());
    members.KonfigAssist_Dev_MASK = QStringLiteral("255.255.255.0");
    members.KonfigAssist_Dev_GATE = QString::fromLatin1(in.field());
    members.KonfigAssist_Dev_DHCP = qint16(in.byte() & 1);
    members.KonfigAssist_Client_IP[0] = QStringLiteral("192.168.1.50");
    members.KonfigAssist_Client_PORT[0] = qint16(in.int16());
    ConfigAssistant m(link, members);
    m.set_manual_ticks(true);
    m.Kabel_ok();
    run_rounds(in, link, [&] {
        m.tick();
        check(m.bar_value() >= 0 && m.bar_value() <= ConfigAssistant::kBarMaximum);
    }, [&](int button) {
        switch (button % 3) {
        case 0: m.Start(); break;
        case 1: m.Abbrechen(); break;
        default: m.Kabel_ok(); break;
        }
    });
    m.Abbrechen();
}

void ir_learning(Input& in, DeviceLink& link)
{
    // The packet reader on its own.
    const QByteArray packet = in.chunk();
    const int total = 1 + in.byte() % 3;
    if (const auto row = ir_learned_row(packet, QStringLiteral("Power"), 1, total))
        check(row->Datenlaenge >= IrLearnSequencer::kMinPacket && row->Datenlaenge <= 230);

    static KorvexState st;
    st.ir.IR_Learn_Countdown = qint16(in.byte() % 8);
    IrLearnSequencer m(link, st, 12, qint16(1 + in.byte() % 8));
    m.set_timer_enabled(false);
    m.start(ir_learn_command(st, IrLearnMode(1 + in.byte() % 4)), QStringLiteral("Power"), total);
    run_rounds(in, link, [&] { m.tick(); }, [&](int button) {
        switch (button % 3) {
        case 0: m.restart(); break;
        case 1: m.finish(); break;
        default: m.cancel(); break;
        }
    });
    for (const Port_Zeile& row : m.learned_rows())
        check(row.Datenlaenge >= IrLearnSequencer::kMinPacket);
    m.cancel();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    DeviceLink& link = serial_link();
    const QString folder = fuzz::fresh_folder(QStringLiteral("steps"));
    // Nothing of the input before: the link on the serial port, empty slots and collectors.
    params.Selektion = 1;
    if (!link.serial_open())
        link.Verbindung_herstellen();
    check(link.serial_open());
    link.clear_send_buffer();
    link.clear_ir_send_buffer();
    link.distribute_chunk("\n");
    link.clear_Empfang_Antwort();
    link.clear_Empfang_Lernpuffer();
    link.clear_Empfang_Letzter();
    link.set_IR_Lernstatus(0);

    Input in(data, size);
    switch (in.byte() % 4) {
    case 0: firmware(in, link, folder); break;
    case 1: transfer(in, link, folder); break;
    case 2: assistant(in, link); break;
    case 3: ir_learning(in, link); break;
    }
    link.send_tick();
    drain();
    return 0;
}


/*
 * Checks the connection to a controller and then sends it the network settings one line at a time.
 * Kabel_ok() starts the check, and only when it passes does Start() begin the transfer;
 * Abbrechen() stops either. Both run as a state machine in run_step(), which does one step per
 * call and works on the list built by config_sequence(). Step, status text, phase text and bar
 * value are the shared state, and changed() tells the view to read them again.
 */
#include "transfer/config_assistant.h"

#include "common/cp1252.h"
#include "common/language.h"
#include "common/settings_records.h"
#include "common/text_utils.h"
#include "platform/sound.h"
#include "studio/link/device_link.h"
#include "transfer/maintenance_lines.h"

namespace kvl {

bool config_acknowledged(ConfigAck kind, const QString& answer)
{
    switch (kind) {
    case ConfigAck::Device: return contains_after_first(answer, QStringLiteral("DEVICE="));
    case ConfigAck::Takeover: return contains_after_first(answer, QStringLiteral("takeover the setting"));
    // The client lines accept any answer with a capital E in it besides the usual text.
    case ConfigAck::TakeoverOrE:
        return contains_after_first(answer, QStringLiteral("takeover the setting")) ||
               answer.contains(QLatin1Char('E'));
    }
    return false;
}

// The order of the entries is the order of sending, and run_step() finds an entry by its step
// number. There are 16: six single settings, five client addresses and five client ports. Adding
// or removing one shifts the steps, so kLastAck and config_bar_value() must be changed with it.
QList<ConfigSetting> config_sequence(const KonfigAssistMembers& m)
{
    QList<ConfigSetting> out;
    auto add = [&out](const QString& command, const QString& value, const QString& label, ConfigAck ack) {
        out.append({to_cp1252(command + value) + QByteArrayLiteral("\r\n"), label, ack});
    };
    // An empty address goes out as the word "no", while the label beside it shows it empty.
    auto or_no = [](const QString& v) { return v.isEmpty() ? QStringLiteral("no") : v; };
    const QString dev = QString::number(m.KonfigAssist_Dev_Nr);
    const QString ip = trim_blanks(m.KonfigAssist_Dev_IP);
    const QString mask = trim_blanks(m.KonfigAssist_Dev_MASK);
    const QString gate = trim_blanks(m.KonfigAssist_Dev_GATE);
    const QString dhcp = QString::number(m.KonfigAssist_Dev_DHCP);
    const QString cascade = trim_blanks(m.KonfigAssist_Cascade_IP);
    add(QStringLiteral("SETDEVICE="), dev, QStringLiteral("Device-No: ") + dev, ConfigAck::Device);
    add(QStringLiteral("SETIP="), ip, QStringLiteral("IP-Addr: ") + ip, ConfigAck::Takeover);
    add(QStringLiteral("SETMASK="), mask, QStringLiteral("IP-Mask: ") + mask, ConfigAck::Takeover);
    add(QStringLiteral("SETGATEWAY="), gate, QStringLiteral("IP-Gateay: ") + gate, ConfigAck::Takeover);
    add(QStringLiteral("SETDHCP="), dhcp, QStringLiteral("DHCP-Mode: ") + dhcp, ConfigAck::Takeover);
    add(QStringLiteral("SETCASCADEIP="), or_no(cascade), QStringLiteral("Cascade-IP: ") + cascade,
        ConfigAck::Takeover);
    for (int i = 0; i < 5; ++i) {
        const QString client = trim_blanks(m.KonfigAssist_Client_IP[size_t(i)]);
        // The array counts from 0 and the commands from 1: index 0 gives SETCLIENTIP1=, index 4
        // gives SETCLIENTIP5=.
        add(QStringLiteral("SETCLIENTIP%1=").arg(i + 1), or_no(client),
            QStringLiteral("Client%1-IP: ").arg(i + 1) + client, ConfigAck::TakeoverOrE);
    }
    for (int i = 0; i < 5; ++i) {
        const QString port = QString::number(m.KonfigAssist_Client_PORT[size_t(i)]);
        add(QStringLiteral("SETCLIENTPORTNR%1=").arg(i + 1), port, QStringLiteral("Client%1-Port: ").arg(i + 1) + port,
            ConfigAck::TakeoverOrE);
    }
    return out;
}

int config_bar_value(int step)
{
    if (step < ConfigAssistant::kFirstSetting || step > ConfigAssistant::kLastAck)
        return 0;
    if (step <= 120)
        return step - 99;
    // The bar stands still for one step here: 120 and 121 both give 21, then 122 gives 22.
    if (step == 121)
        return 21;
    return step - 100;
}

// The lines are built once from the members passed in, so changing a setting afterwards needs a
// new assistant.
ConfigAssistant::ConfigAssistant(DeviceLink& link, const KonfigAssistMembers& members, QObject* parent)
    : MaintenanceSteps(parent), exchange_(link), members_(members), sequence_(config_sequence(members))
{
}

QString ConfigAssistant::dev_name_label() const
{
    return trim_blanks(members_.KonfigAssist_DevName);
}

void ConfigAssistant::Kabel_ok()
{
    exchange_.withdraw();
    timer_start();
    set_step(1);
    // Locks Start() again until the new check has passed.
    panel_visible_ = false;
    exchange_.link().clear_Empfang_Antwort();
    bar_ = 0;
    Q_EMIT changed();
}

void ConfigAssistant::Start()
{
    if (!panel_visible_)
        return;
    timer_start();
    set_step(kFirstSetting);
    exchange_.link().clear_Empfang_Antwort();
    bar_ = 0;
    bar_visible_ = true;
    Q_EMIT changed();
}

void ConfigAssistant::Abbrechen()
{
    // Takes back a line that may still be waiting. Settings sent earlier are not reverted, and
    // panel_visible_ is kept, so Start() can begin again from the first setting.
    exchange_.withdraw();
    timer_stop();
    set_step(kIdle);
    Q_EMIT changed();
}

void ConfigAssistant::restart_controller()
{
    exchange_.post(reboot_cable_line());
}

void ConfigAssistant::send_hallo()
{
    exchange_.send(hallo_line());
    status_ = text(108, QStringLiteral("Verbindungsaufbau in Funktion"));
}

bool ConfigAssistant::hallo_passed() const
{
    // While the line is still waiting to go out, an answer present now cannot belong to it.
    return !exchange_.line_waiting() && hallo_answer_ok(exchange_.answer());
}

void ConfigAssistant::run_step()
{
    DeviceLink& link = exchange_.link();
    const int s = step();
    if (s >= kFirstSetting && s <= kLastAck) {
        // Each setting takes two steps, an even offset to send and an odd one to wait. Offset 6
        // sends entry 3, the gateway, and offset 7 waits for its acknowledgement.
        const ConfigSetting& setting = sequence_[(s - kFirstSetting) / 2];
        if ((s - kFirstSetting) % 2 == 0) {
            exchange_.send(setting.line);
            phase_ = setting.label;
            bar_ = config_bar_value(s);
            set_step(s + 1);
        } else if (!exchange_.line_waiting() && config_acknowledged(setting.ack, exchange_.answer())) {
            bar_ = config_bar_value(s);
            // Reached only once the line is acknowledged; until then the step stays and is tried
            // again at the next call. No tries are counted here.
            set_step(s == kLastAck ? kEnd : s + 1);
        }
        Q_EMIT changed();
        return;
    }
    switch (s) {
    case 1:
        status_ = text(108, QStringLiteral("Verbindungsaufbau in Funktion"));
        link.Verbindungs_Param().Selektion = 1;
        // The step is moved on and the view told before the connection is made, so anything that
        // call sets off already finds the new step.
        set_step(kCheckWaitLink);
        Q_EMIT changed();
        link.Verbindung_herstellen();
        return;
    case kCheckWaitLink:
        // Stays in this step until the serial port is open, and gives up nothing here if it is
        // not.
        if (link.Verbindungs_Param().Selektion == 1 && link.serial_open()) {
            exchange_.send(hallo_line());
            set_step(2);
        }
        break;
    case 2:
    case 20:
    case 4:
    // These steps only judge the answer to the hallo line; hallo_check_next() picks the step that
    // follows, and step 3 sends the line once more.
    case 40: set_step(hallo_check_next(step(), hallo_passed())); break;
    case 3:
        send_hallo();
        set_step(4);
        break;
    case kCheckFailed:
        status_ = text(304, QStringLiteral("Keine Verbindung möglich !!"));
        // Timer and step are reset before the signals go out, so a slot may call Kabel_ok() at
        // once without its new step being overwritten.
        timer_stop();
        beep();
        set_step(kIdle);
        Q_EMIT changed();
        Q_EMIT check_failed();
        return;
    case kCheckPassed:
        // The one place that opens the way for Start().
        panel_visible_ = true;
        status_ = text(307, QStringLiteral("Verbindung vorhanden !!"));
        timer_stop();
        beep();
        set_step(kIdle);
        Q_EMIT changed();
        Q_EMIT check_passed();
        return;
    case kEnd:
        phase_ = text(308, QStringLiteral("Konfiguration fertig abgeschlossen !!"));
        set_step(kIdle);
        timer_stop();
        Q_EMIT changed();
        Q_EMIT configuration_done();
        return;
    // Returns without changed(), so a call while idle does not make the view redraw.
    default: return;
    }
    Q_EMIT changed();
}

} // namespace kvl

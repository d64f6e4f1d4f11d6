#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>

#include "transfer/link_exchange.h"

namespace kvl {

class DeviceLink;

// What the main window hands to the configuration assistant: the chosen system's record.
struct KonfigAssistMembers {
    QString KonfigAssist_DevName;
    qint16 KonfigAssist_Dev_Nr = 0;
    QString KonfigAssist_Dev_IP;
    QString KonfigAssist_Dev_MASK;
    QString KonfigAssist_Dev_GATE;
    qint16 KonfigAssist_Dev_DHCP = 0;
    QString KonfigAssist_Cascade_IP;
    std::array<QString, 5> KonfigAssist_Client_IP;                      // KonfigAssist_Client1_IP .. 5
    std::array<qint16, 5> KonfigAssist_Client_PORT{23, 23, 23, 23, 23}; // KonfigAssist_Client1_PORT .. 5
};

// How a setting line is acknowledged.
enum class ConfigAck { Device,        // "DEVICE=" at the second character or later
                       Takeover,      // "takeover the setting" at the second character or later
                       TakeoverOrE }; // that, or "E" anywhere (client IPs and ports)
bool config_acknowledged(ConfigAck kind, const QString& answer);

// One line of the configuration sequence.
struct ConfigSetting {
    QByteArray line; // with CR LF
    QString label;   // ConfigStep_PhaseLabel
    ConfigAck ack = ConfigAck::Takeover;
};
// The sixteen setting lines, in order.
QList<ConfigSetting> config_sequence(const KonfigAssistMembers& m);
// The bar of a step of the sequence (100..131), 0..31.
int config_bar_value(int step);

// The configuration assistant: switches the link to the serial port, checks it with
// HALLO, sends the sixteen setting lines one per tick, each followed by ticks that test
// its acknowledgement, and offers the restart.
class ConfigAssistant : public MaintenanceSteps {
    Q_OBJECT
public:
    static constexpr int kIdle = 0;
    static constexpr int kCheckWaitLink = 10;
    static constexpr int kCheckFailed = 5;
    static constexpr int kCheckPassed = 6;
    static constexpr int kFirstSetting = 100;
    static constexpr int kLastAck = 131;
    static constexpr int kEnd = 140;
    static constexpr int kBarMaximum = 31;

    ConfigAssistant(DeviceLink& link, const KonfigAssistMembers& members, QObject* parent = nullptr);

    const KonfigAssistMembers& members() const { return members_; }
    int KonfigAssist_Step() const { return step(); }

    QString dev_name_label() const;
    const QString& status_text() const { return status_; }
    bool panel_visible() const { return panel_visible_; }
    bool bar_visible() const { return bar_visible_; }
    int bar_value() const { return bar_; }
    const QString& phase_label() const { return phase_; }

    void Kabel_ok();
    void Start();
    void Abbrechen();
    // The restart question answered Yes: "REBOOT" to the controller on the cable.
    void restart_controller();

Q_SIGNALS:
    // No HALLO answer: message 305 and the connection dialog.
    void check_failed();
    void check_passed();
    // The sequence is through: the restart question.
    void configuration_done();

protected:
    void run_step() override;

private:
    void send_hallo();
    bool hallo_passed() const;

    LinkExchange exchange_;
    KonfigAssistMembers members_;
    QList<ConfigSetting> sequence_;
    QString status_;
    bool panel_visible_ = false;
    bool bar_visible_ = false;
    int bar_ = 0;
    QString phase_;
};

} // namespace kvl

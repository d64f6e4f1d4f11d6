#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "studio/code_libraries/port_file.h"

class QTimer;

namespace kvl {

struct KorvexState;
class DeviceLink;

// The learn modes of the wizard's option buttons 1..4.
enum class IrLearnMode { Normal = 1,
                         Difficult = 2,
                         Repeat = 3,
                         DifficultRepeat = 4 };
// The learn command packet of a mode (IR_Lernbefehl_...).
QByteArray ir_learn_command(const KorvexState& st, IrLearnMode mode);
// The explanation of a mode (texts 503 to 510).
QString ir_learn_mode_text(IrLearnMode mode);

// A packet the controller delivered, as a learned row: its length byte L (1..255) must be
// at least 11, the buffer must hold L bytes and L must fit the 230 data bytes of a row.
// The head is corrected (6 0 255 255, checksum). nullopt: a learn error.
std::optional<Port_Zeile> ir_learned_row(const QByteArray& buffer, const QString& name, int index, int total);

// The learning step machine: one step per tick of Lern_Ablauf_Timer (500 ms). It works on
// the device link: sends the learn command to the window's device and port, waits for the
// "O" acknowledgement, counts down while the user presses the remote's key, takes the
// packet from the learning buffer and keeps it in IR_Lerncodes. The learn state lives in
// the link (IR_Lernstatus: the codes still to learn, 100 finished, 0 idle).
class IrLearnSequencer : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 500;
    static constexpr int kMaxTries = 6;
    static constexpr int kMinPacket = 11;

    IrLearnSequencer(DeviceLink& link, const KorvexState& st, qint16 dev, qint16 port, QObject* parent = nullptr);
    ~IrLearnSequencer() override;

    // The learning page: a new learn of `codes` codes (2 for a Multi-IRC set) named `name`
    // with the learn `command`; IR_Lerncodes made anew.
    void start(const QByteArray& command, const QString& name, int codes);
    // "-- Nochmal --": the machine again from step 0 with the codes still to learn.
    void restart();
    // One step. A tick that comes while a step runs (inside the connection dialog it
    // opened) does nothing.
    void tick();

    // Ending the wizard: "Fertigstellen" (state 100) or "Abbrechen" (state 0); the machine
    // stops and the abort packet goes out.
    void finish();
    void cancel();

    // The timer runs (the machine is active). Tests switch the real timer off and call tick().
    bool running() const { return running_; }
    void set_timer_enabled(bool enabled);
    QTimer* Lern_Ablauf_Timer() const { return timer_; }

    int step() const { return step_; }
    const QString& info() const { return info_; } // LernInfoLabel
    int countdown() const { return countdown_; }
    bool countdown_shown() const { return countdown_shown_; } // LernCountdownLabel
    bool nochmal_shown() const { return nochmal_shown_; }     // LernEnde_Nochmal
    int code_number() const { return code_; }
    int total() const { return total_; }
    int tries() const { return tries_; }
    // IR_Lerncodes: rows 0..codes, rows 1.. receive the learned codes.
    const std::vector<Port_Zeile>& IR_Lerncodes() const { return codes_; }
    // The rows 1.. that hold a learned code.
    std::vector<Port_Zeile> learned_rows() const;

Q_SIGNALS:
    // The state shown changed (after every tick, start and end).
    void changed();
    // Step 2 found the link closed: show the connection dialog (modally).
    void connection_dialog_requested();
    // Step 9: every code learned; the wizard shows its last page.
    void learned();

private:
    void step_once();
    bool link_ready() const;
    void start_timer();
    void stop_timer();
    void play(const char* file) const;
    void close_with(qint16 state);

    DeviceLink& link_;
    const KorvexState& st_;
    qint16 dev_ = 0;
    qint16 port_ = 0;
    QTimer* timer_ = nullptr;
    bool timer_enabled_ = true;
    bool running_ = false;
    bool in_tick_ = false;

    QByteArray command_;
    QString name_;
    int step_ = 0;
    int tries_ = 0;
    int countdown_ = 0;
    int code_ = 0;
    bool second_press_ = false;
    int total_ = 0;
    QString info_;
    bool countdown_shown_ = false;
    bool nochmal_shown_ = false;
    std::vector<Port_Zeile> codes_;
};

} // namespace kvl

/*
 * Learns IR codes from a remote control through a connected device, as a chain of steps run by a
 * timer. Each tick runs one step: check the link, send the learn command, wait for an answer, wait
 * for the key press, then check the received packet and store it as a row. The link's
 * IR_Lernstatus holds the number of codes still to learn and doubles as the stop signal, since any
 * value below 1 ends the run at the next tick. start() must come first, as it sets the command,
 * the name and the room for the rows; listeners follow progress through changed() and learned().
 */
#include "studio/code_libraries/ir_learn.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "platform/sound.h"
#include "studio/code_libraries/ir_packet.h"
#include "studio/core/korvex_state.h"
#include "studio/link/device_link.h"

#include <QTimer>

namespace kvl {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString moment_bitte()
{
    return text(521, QStringLiteral("Moment bitte !!!"));
}

QString press_again()
{
    return text(522, QStringLiteral("Fernbedienung nochmal mit gleicher Funktion betätigen !"));
}

QString lernfehler()
{
    return text(527, QStringLiteral("Lernfehler"));
}

} // namespace

QByteArray ir_learn_command(const KorvexState& st, IrLearnMode mode)
{
    switch (mode) {
    case IrLearnMode::Normal: return st.ir.IR_Lernbefehl_normal.toByteArray();
    case IrLearnMode::Difficult: return st.ir.IR_Lernbefehl_schwierig.toByteArray();
    case IrLearnMode::Repeat: return st.ir.IR_Lernbefehl_Wiederhol.toByteArray();
    case IrLearnMode::DifficultRepeat: return st.ir.IR_Lernbefehl_schwierigWiederhol.toByteArray();
    }
    // Reached only by a value outside the four modes, which gets the normal command.
    return st.ir.IR_Lernbefehl_normal.toByteArray();
}

QString ir_learn_mode_text(IrLearnMode mode)
{
    const QString examples =
        text(508, QStringLiteral("Beispiele sind hierfür; Lautstärke +/- ; Helligkeit +/- Kontrast +/- usw. usw."));
    switch (mode) {
    case IrLearnMode::Normal:
        return text(503, QStringLiteral("Dieser Lern-Modus ist grundsätzlich für die meisten IR-Fernbedienungen gedacht.")) +
               kCrLf + text(504, QStringLiteral("Toggle-Bits im RC5 und RC6 Code werden automatisch berücksichtigt !"));
    case IrLearnMode::Difficult:
        return text(505, QStringLiteral("In seltenen Fällen ist es besser diesen Lern-Modus zu nutzen,")) +
               text(506, QStringLiteral("um mit schwierigen IR-Codes arbeiten zu können."));
    case IrLearnMode::Repeat:
        return text(507, QStringLiteral("Wiederhol-Codes sind Bedienvorgänge für kontinuierliche Funktionen.")) + kCrLf + examples;
    case IrLearnMode::DifficultRepeat:
        return text(509, QStringLiteral("Schwierige Wiederhol-Codes sind Bedienvorgänge für kontinuierliche Funktionen,")) +
               text(510, QStringLiteral("mit schwer lernbaren Fernbedienungen.")) + kCrLf + examples;
    }
    return QString();
}

std::optional<Port_Zeile> ir_learned_row(const QByteArray& buffer, const QString& name, int index, int total)
{
    if (buffer.isEmpty()) return std::nullopt;
    // The length byte is a byte: 0x80 and up are lengths, not negative numbers.
    const int length = quint8(buffer[0]);
    // The first byte states the length of the whole packet, itself included. A first byte of 0x90
    // asks for 144 bytes, so a buffer with only 100 gives no row.
    if (length < IrLearnSequencer::kMinPacket || buffer.size() < length || length > Port_Zeile::kDataWidth)
        return std::nullopt;
    // Bytes received after the stated length are cut off before the header is corrected.
    const QByteArray packet = IR_Sendekopf_korrigieren(buffer.left(length));
    Port_Zeile z = Port_Zeile::filled(trim_blanks(name), packet);
    // The sequencer numbers codes from 1 and allows at most 99, so its index and total both fit a
    // byte.
    z.Index_Gruppe = quint8(index);
    z.Menge_Nr = quint8(total);
    z.Datenlaenge = quint8(length);
    return z;
}

IrLearnSequencer::IrLearnSequencer(DeviceLink& link, const KorvexState& st, qint16 dev, qint16 port, QObject* parent)
    : QObject(parent), link_(link), st_(st), dev_(dev), port_(port)
{
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &IrLearnSequencer::tick);
}

IrLearnSequencer::~IrLearnSequencer() = default;

// Switching on resumes the ticks only if a run is in progress; switching off leaves running_ set,
// so the run is paused and not ended.
void IrLearnSequencer::set_timer_enabled(bool enabled)
{
    timer_enabled_ = enabled;
    if (!enabled) timer_->stop();
    else if (running_) timer_->start();
}

void IrLearnSequencer::start_timer()
{
    // Recorded even while the timer is disabled, so that a later set_timer_enabled(true) starts
    // the ticks.
    running_ = true;
    if (timer_enabled_) timer_->start();
}

void IrLearnSequencer::stop_timer()
{
    running_ = false;
    timer_->stop();
}

void IrLearnSequencer::start(const QByteArray& command, const QString& name, int codes)
{
    codes = qBound(1, codes, 99);
    link_.set_IR_Lernstatus(qint16(codes));
    // One place more than there are codes: rows are stored under their 1-based code number and
    // place 0 stays empty. Rows of an earlier run are wiped.
    codes_.assign(size_t(codes) + 1, Port_Zeile{});
    command_ = command;
    name_ = name;
    info_.clear();
    step_ = 0;
    start_timer();
    Q_EMIT changed();
}

// Keeps the command, the name and the rows of the last start(). If the link status is below 1, the
// first tick stops the timer again.
void IrLearnSequencer::restart()
{
    start_timer();
    Q_EMIT changed();
}

std::vector<Port_Zeile> IrLearnSequencer::learned_rows() const
{
    std::vector<Port_Zeile> out;
    // Place 0 is never filled and codes not learned are left out, so fewer rows than requested may
    // come back.
    for (size_t i = 1; i < codes_.size(); ++i)
        if (!codes_[i].empty()) out.push_back(codes_[i]);
    return out;
}

bool IrLearnSequencer::link_ready() const
{
    switch (link_.Verbindungs_Param().Selektion) {
    case 1: return link_.serial_open();
    // A connection on its way counts: the learn command waits in the slot until it is up.
    case 2: return link_.tcp_state() != TcpState::Closed;
    // With any other selection the link is never ready, and step 2 keeps asking for the connection
    // dialog.
    default: return false;
    }
}

void IrLearnSequencer::play(const char* file) const
{
    if (st_.ir.IRC_Progr_Optionen.startsWith(QLatin1Char('1'))) Sound_abspielen(path_join(st_.App_Pfad, QString::fromLatin1(file)));
}

void IrLearnSequencer::tick()
{
    // Qt timers fire inside the modal connection dialog a step may open.
    if (in_tick_) return;
    // Must be set before the step runs: a tick arriving while a dialog is open inside step_once()
    // would otherwise run the same step again and ask for a second dialog.
    in_tick_ = true;
    step_once();
    in_tick_ = false;
    Q_EMIT changed();
}

void IrLearnSequencer::step_once()
{
    // Checked ahead of every step, so setting the status to 0 from anywhere ends the run, whatever
    // step it is in.
    if (link_.IR_Lernstatus() < 1) {
        step_ = 0;
        stop_timer();
        return;
    }
    switch (step_) {
    case 0:
        info_.clear();
        tries_ = 0;
        // Kept apart because the status counts down during the run, while each row needs the full
        // number of codes.
        total_ = link_.IR_Lernstatus();
        nochmal_shown_ = false;
        step_ = 1;
        break;
    case 1:
        info_ = text(520, QStringLiteral("Starte Lernmodus...")) + kCrLf + moment_bitte();
        second_press_ = false;
        step_ = 2;
        break;
    case 2:
        if (link_ready()) {
            tries_ = 0;
            // Removes older answers, so that an 'O' seen in step 3 can only have come after this
            // point.
            link_.clear_Empfang_Letzter();
            step_ = 3;
        } else {
            // The step stays at 2, so the link is checked again on the next tick and the request
            // repeated while it is not ready.
            Q_EMIT connection_dialog_requested();
        }
        break;
    case 3:
        // An 'O' in the last reception counts as the device's answer. Until it appears, each tick
        // sends the learn command again, up to kMaxTries times.
        if (!link_.Empfang_Letzter().contains('O')) {
            link_.put_ir_packet(command_, dev_, port_);
            ++tries_;
            if (tries_ < kMaxTries) {
                link_.clear_Empfang_Lernpuffer();
            } else {
                info_ = text(523, QStringLiteral("Lernmodus kann nicht gestartet werden.")) + kCrLf + kCrLf +
                        text(524, QStringLiteral("Abbruch !!!"));
                // With the status at 0 the next tick stops the timer; the message set above stays
                // on show.
                link_.set_IR_Lernstatus(0);
                link_.clear_Empfang_Lernpuffer();
                step_ = 0;
            }
        } else {
            if (second_press_) {
                // Later codes skip step 4, which would set code_ back to 1.
                info_ = press_again();
                step_ = 7;
            } else {
                step_ = 4;
            }
            // Empties the buffer before the wait, so that step 7 sees only data received from now
            // on.
            link_.clear_Empfang_Lernpuffer();
        }
        break;
    case 4:
        info_ = text(525, QStringLiteral("Fernbedienung aus ca. 20cm Entfernung zum IRC-Gerät halten")) + QLatin1Char(' ') +
                text(526, QStringLiteral("und die zu lernende Funktionstaste nun kurz betätigen !"));
        countdown_ = st_.ir.IR_Learn_Countdown;
        countdown_shown_ = true;
        code_ = 1;
        step_ = 7;
        break;
    case 5:
        ++code_;
        second_press_ = true;
        step_ = 2;
        break;
    case 6:
        info_ = lernfehler() + QStringLiteral(" !!!") + kCrLf + press_again();
        // Returns to the link check and sends the learn command again. The failed code was not
        // stored and the status was not lowered, so the same number is tried once more.
        step_ = 2;
        break;
    case 7:
        --countdown_;
        // Only provisional: enough data in the buffer replaces 75 with 71 below.
        if (countdown_ < 1) step_ = 75;
        // Data that came in the last tick still count.
        if (link_.Empfang_Lernpuffer().size() >= kMinPacket) {
            info_ = text(528, QStringLiteral("ok...")) + kCrLf + moment_bitte() + kCrLf +
                    text(529, QStringLiteral("[-Datenauswertung-]"));
            step_ = 71;
        }
        break;
    // One tick of waiting. Step 7 moves on at kMinPacket bytes, which may be less than the packet
    // announces, and the rest gets time to arrive before step 8 judges it.
    case 71: step_ = 8; break;
    case 8: {
        const auto row = ir_learned_row(link_.Empfang_Lernpuffer(), name_, code_, total_);
        if (!row) {
            play("IR_error.wav");
            step_ = 6;
            break;
        }
        if (code_ >= 1 && size_t(code_) < codes_.size()) codes_[size_t(code_)] = *row;
        // The status is lowered only after a row is stored. With two codes, the first finds 2,
        // lowers it to 1 and goes on through step 5; the second finds 1 and ends the run in step
        // 9.
        if (link_.IR_Lernstatus() == 1) {
            step_ = 9;
        } else {
            link_.set_IR_Lernstatus(qint16(link_.IR_Lernstatus() - 1));
            step_ = 5;
        }
        play("IR_lern.wav");
        break;
    }
    case 9:
        // Stopped before learned() is emitted, so a receiver that opens a dialog or starts a new
        // run does not meet the old timer still running.
        stop_timer();
        step_ = 0;
        Q_EMIT learned();
        break;
    case 75:
        countdown_shown_ = false;
        // Time ran out with the device still in learn mode, so it is sent the abort packet.
        link_.put_ir_packet(st_.ir.IR_Lernabbruch.toByteArray(), dev_, port_, DeviceLink::IrPacket::LearnAbort);
        info_ = lernfehler() + QStringLiteral(" : ") + kCrLf + text(530, QStringLiteral("Zeitüberschreitung")) +
                QStringLiteral(" !!!");
        nochmal_shown_ = true;
        play("IR_error.wav");
        step_ = 76;
        break;
    case 76:
    default:
        // Reached one tick after the timeout. The status is left as it is, so restart() begins
        // again from step 0.
        stop_timer();
        step_ = 0;
        break;
    }
}

void IrLearnSequencer::close_with(qint16 state)
{
    // Stopped first, so no further tick acts on the new status. step_ keeps its value until
    // start() sets it back or a tick finds the status below 1.
    stop_timer();
    link_.set_IR_Lernstatus(state);
    link_.put_ir_packet(st_.ir.IR_Lernabbruch.toByteArray(), dev_, port_, DeviceLink::IrPacket::LearnAbort);
    Q_EMIT changed();
}

void IrLearnSequencer::finish()
{
    // 100 lies above the 99 codes that start() allows, so it cannot be mistaken for a number of
    // codes still to learn.
    close_with(100);
}

void IrLearnSequencer::cancel()
{
    close_with(0);
}

} // namespace kvl

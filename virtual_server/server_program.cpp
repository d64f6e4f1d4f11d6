/*
 * Wires the command interpreter to the TCP transport, the protocol list and the control link, and
 * drives it with two timers. Received bytes pass the line guard into the interpreter; each receive
 * tick then lets it process a line, and its replies and protocol texts come back through the two
 * sinks. The state tick covers waits and project loads and publishes the result. Problems from the
 * different parts meet in set_error(), which keeps just the latest text.
 */
#include "virtual_server/server_program.h"

#include "common/utilities.h"

#include <QDebug>
#include <QFileInfo>

namespace kvl {

QString server_command_line(const QStringList& arguments)
{
    return command_line_path(arguments);
}

// Members are built in the order of their declaration, so state_, clock_ and locale_ must stay
// declared before interpreter_, which receives them here.
ServerProgram::ServerProgram(QObject* parent)
    : QObject(parent), interpreter_(std::make_unique<CommandInterpreter>(state_, clock_, locale_))
{
    state_.Server_Version = version();
    interpreter_->set_reply_sink([this](const QByteArray& text) {
        transport_.Server_TX_Puffer_schreiben(text);
    });
    interpreter_->set_protocol_sink([this](const QByteArray& text, int filter) {
        protocol_.add_entry(text, filter);
    });

    connect(&transport_, &TcpTransport::received, this, [this](const QByteArray& data) {
        // The guard comes first, so an over-long line reaches the interpreter shortened but still
        // with its end.
        interpreter_->feed_received(line_guard_.filter(data));
        report_drops();
    });
    connect(&transport_, &TcpTransport::client_accepted, this, &ServerProgram::on_client_accepted);
    connect(&transport_, &TcpTransport::client_closed, this, [this] {
        // The lines a client sent before it closed still run, unanswered; what is left of them
        // (and its unfinished rest) goes when the next client is accepted.
        state_.connection = {};
        transport_.clear_transmit();
    });
    connect(&transport_, &TcpTransport::socket_error, this, &ServerProgram::set_error);
    connect(&transport_, &TcpTransport::transmit_overflow, this, [this](int lines) {
        set_error(QStringLiteral("TX: %1 reply line(s) dropped (transmit queue full)").arg(lines));
    });
    connect(&control_, &ControlLinkServer::link_event, this, [this](const QString& text) {
        dde_text_ = text;
        Q_EMIT dde_text_changed(text);
    });
    connect(&control_, &ControlLinkServer::execute, this, &ServerProgram::execute_control);

    // Qt's default coarse timers may be off by about 5 percent; precise ones keep the short ticks
    // even.
    rx_timer_.setTimerType(Qt::PreciseTimer);
    rx_timer_.setInterval(kReceiveTickMs);
    connect(&rx_timer_, &QTimer::timeout, this, &ServerProgram::receive_tick);
    tick_timer_.setTimerType(Qt::PreciseTimer);
    tick_timer_.setInterval(kStateTickMs);
    connect(&tick_timer_, &QTimer::timeout, this, &ServerProgram::state_tick);
}

ServerProgram::~ServerProgram()
{
    // Runs before the members are destroyed, so timers and sockets are shut down while the
    // interpreter they feed still exists. After an earlier stop() it does nothing.
    stop();
}

QString ServerProgram::version() const
{
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

// The port reads 0 while the transport is not listening, so the label is useful only after
// start().
QString ServerProgram::server_label() const
{
    return QStringLiteral("KVL virtual Server Version %1 [IP= %2:%3]")
        .arg(version(), TcpTransport::local_ip())
        .arg(transport_.port());
}

bool ServerProgram::start(quint16 first_port, const QString& command_line, const QString& control_name)
{
    // The state is set up before any port opens, so the first client or execute string meets an
    // initialised interpreter.
    interpreter_->Server_Zustand_initialisieren();
    state_.Server_Projekt_Pfad.clear();
    state_.Server_Projekt_laden_Flag = 0;
    const bool listening = transport_.listen(first_port);
    // A failed listen does not end the start: the control link and the timers still run, and only
    // the return value and the error text tell.
    if (!listening) set_error(QStringLiteral("LISTEN : no free port from %1 on").arg(first_port));
    // A missing control link is reported but does not change the return value. If both fail, its
    // text replaces the one of the port.
    if (!control_.listen(control_name)) {
        dde_text_ = QStringLiteral("DDE-Link error= %1").arg(control_.error_text());
        Q_EMIT dde_text_changed(dde_text_);
        set_error(dde_text_);
    }
    if (!command_line.isEmpty()) {
        started_with_project_ = true;
        // Only a request; the load runs later, and state_tick() reports its outcome.
        interpreter_->request_project_load(command_line);
    }
    transport_.start_timer();
    rx_timer_.start();
    tick_timer_.start();
    return listening;
}

void ServerProgram::stop()
{
    if (stopped_) return;
    stopped_ = true;
    // Timers stop first, so no further line is processed and no new reply is queued while the
    // transport closes.
    rx_timer_.stop();
    tick_timer_.stop();
    transport_.close_all();
    control_.close();
}

void ServerProgram::choose_project(const QString& path)
{
    if (!path.isEmpty()) interpreter_->request_project_load(path);
}

void ServerProgram::execute_control(const QString& text)
{
    using K = ControlCommand::Kind;
    // The text is stored and shown before it is parsed, so a string that matches no command is
    // visible too.
    dde_text_ = text;
    Q_EMIT dde_text_changed(text);
    const ControlCommand c = parse_control_command(text);
    switch (c.kind) {
    case K::None: break;
    case K::ClickDde: Q_EMIT panel_requested(Panel::Dde); break;
    case K::ClickError: Q_EMIT panel_requested(Panel::Error); break;
    case K::ClickInfo: Q_EMIT panel_requested(Panel::Info); break;
    case K::ClickProtocol: Q_EMIT window_command(WindowCommand::OpenProtocol); break;
    // An empty value is passed on as it is, for a PATH string of fewer than 7 characters.
    case K::Path: interpreter_->set_project_path(c.value); break;
    case K::File: interpreter_->request_project_load(c.value); break;
    case K::Minimize: Q_EMIT window_command(WindowCommand::Minimize); break;
    case K::Normal: Q_EMIT window_command(WindowCommand::Normal); break;
    // Only asks for the end; the receiver of the signal has to carry it out.
    case K::ProgEnd: Q_EMIT end_requested(); break;
    case K::Topmost: Q_EMIT window_command(WindowCommand::Topmost); break;
    case K::NoTopmost: Q_EMIT window_command(WindowCommand::NoTopmost); break;
    case K::Show: Q_EMIT window_command(WindowCommand::Show); break;
    case K::ProtocolOn:
        // Set before the signal, so a slot that reads recording() sees the new value.
        protocol_.set_recording(true);
        Q_EMIT recording_changed(true);
        break;
    case K::ProtocolOff:
        protocol_.set_recording(false);
        Q_EMIT recording_changed(false);
        break;
    }
}

void ServerProgram::receive_tick()
{
    // If handling a line lets the event loop run, the timer could call in here again. The nested
    // call returns without counting a tick or taking a line, so lines do not overlap.
    if (rx_busy_) return;
    rx_busy_ = true;
    ++receive_ticks_;
    interpreter_->process_next_line();
    rx_busy_ = false;
    report_drops();
}

void ServerProgram::state_tick()
{
    const ServerTickResult r = interpreter_->tick();
    if (r.expired_waits > 0) report_drops();
    if (r.project_load_ran) {
        // A refused project is said where it is always seen, recorded or not.
        if (const QString problem = interpreter_->load_problem(); !problem.isEmpty()) {
            set_error(problem);
            Q_EMIT panel_requested(Panel::Error);
        }
        // Emitted after a refused load as well, because it depends only on a load having run.
        Q_EMIT project_changed();
    }
    Q_EMIT ticked(r);
}

void ServerProgram::set_error(const QString& text)
{
    // Stored before the signal, so slots that ask error_text() get the new text.
    error_text_ = text;
    qWarning().noquote() << text;
    Q_EMIT error_text_changed(text);
}

void ServerProgram::report_drops()
{
    // Treated as a running total: with 3 already reported and 5 now, the message names 2 and 5 is
    // remembered. An unchanged total gives no message.
    const int dropped = interpreter_->dropped_lines();
    if (dropped == rx_dropped_seen_) return;
    const int now = dropped - rx_dropped_seen_;
    rx_dropped_seen_ = dropped;
    set_error(QStringLiteral("RX: %1 line(s) dropped (receive queue full or line longer than %2 characters)")
                  .arg(now)
                  .arg(CommandInterpreter::kMaxLineLength));
}

void ServerProgram::forget_client()
{
    // Lines of a client that left and replies meant for it never reach the next one.
    line_guard_.reset();
    interpreter_->drop_client_lines();
    transport_.clear_transmit();
}

void ServerProgram::on_client_accepted()
{
    // The transport emits client_accepted before it passes on any bytes of the new client, so this
    // clears only what the previous one left.
    forget_client();
    state_.connection.local_ip = transport_.client_local_ip();
    state_.connection.local_port = transport_.client_local_port();
    state_.connection.remote_ip = transport_.client_remote_ip();
    state_.connection.remote_port = transport_.client_remote_port();
}

} // namespace kvl

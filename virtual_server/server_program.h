#pragma once
#include "virtual_server/command_interpreter.h"
#include "virtual_server/control_link.h"
#include "virtual_server/protocol_list.h"
#include "virtual_server/tcp_transport.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace kvl {

// The command line of the server: an optional project path (command_line_path of common/utilities.h).
QString server_command_line(const QStringList& arguments);

// The running server without its windows: state, interpreter, protocol list, TCP transport,
// control link and the 50 ms / 100 ms timers. The window shows it and forwards the user's actions.
class ServerProgram : public QObject {
    Q_OBJECT
public:
    static constexpr int kVersionMajor = 1;
    static constexpr int kVersionMinor = 0;
    static constexpr int kVersionRevision = 0;
    static constexpr int kReceiveTickMs = 50;
    static constexpr int kStateTickMs = 100;

    enum class Panel { Info,
                       Error,
                       Dde };
    enum class WindowCommand { Minimize,
                               Normal,
                               Show,
                               Topmost,
                               NoTopmost,
                               OpenProtocol };
    Q_ENUM(Panel)
    Q_ENUM(WindowCommand)

    explicit ServerProgram(QObject* parent = nullptr);
    ~ServerProgram() override;

    // Start: state for an empty project, listening (first_port, else 10010 upward), the control
    // link (control_name empty: the user's topic socket), the timers, and the project of the
    // command line as a pending load. False when no port could be opened.
    bool start(quint16 first_port, const QString& command_line, const QString& control_name = QString());
    // The end: closes the client, the listener and the control link. Idempotent.
    void stop();

    VServerState& state() { return state_; }
    CommandInterpreter& interpreter() { return *interpreter_; }
    ProtocolList& protocol() { return protocol_; }
    TcpTransport& transport() { return transport_; }
    ControlLinkServer& control_link() { return control_; }

    QString version() const;      // "1.0.0"
    QString server_label() const; // "KVL virtual Server Version 1.0.0 [IP= a.b.c.d:8010]"
    QString error_text() const { return error_text_; }
    QString dde_text() const { return dde_text_; }
    // True when the program started with a project on its command line (it starts in the tray).
    bool started_with_project() const { return started_with_project_; }

    // The open button: the project is loaded on the next 500 ms step.
    void choose_project(const QString& path);
    // One execute string of the control link (also callable directly).
    void execute_control(const QString& text);

    // One receive tick (the timer calls it; tests may too). Guarded against re-entry.
    void receive_tick();
    // Receive ticks run since the start.
    qint64 receive_ticks() const { return receive_ticks_; }
    // One 100 ms tick.
    void state_tick();

Q_SIGNALS:
    void error_text_changed(const QString& text);
    void dde_text_changed(const QString& text);
    void panel_requested(kvl::ServerProgram::Panel panel);
    void window_command(kvl::ServerProgram::WindowCommand command);
    void recording_changed(bool on);
    void end_requested();
    // After every 100 ms tick: lamp and, on the 500 ms step, blink and project list.
    void ticked(const kvl::ServerTickResult& result);
    // A project load ran (the project list is refilled).
    void project_changed();

private:
    void set_error(const QString& text);
    void report_drops();
    void on_client_accepted();
    void forget_client();

    VServerState state_;
    SystemServerClock clock_;
    SystemServerLocale locale_;
    std::unique_ptr<CommandInterpreter> interpreter_;
    ProtocolList protocol_;
    TcpTransport transport_;
    ControlLinkServer control_;
    LineLengthGuard line_guard_{CommandInterpreter::kMaxLineLength};
    QTimer rx_timer_;
    QTimer tick_timer_;
    bool rx_busy_ = false; // RX_Timer_belegt
    qint64 receive_ticks_ = 0;
    bool stopped_ = false;
    bool started_with_project_ = false;
    int rx_dropped_seen_ = 0;
    QString error_text_ = QStringLiteral("no errors");
    QString dde_text_;
};

} // namespace kvl

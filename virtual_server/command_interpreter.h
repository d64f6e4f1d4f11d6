#pragma once
#include "common/text_utils.h"
#include "common/line_queue.h"
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kvl {

// ---------------------------------------------------------------------------------------------
// Injected sources: the program uses the system clock and QLocale::system(); tests use fakes.

class ServerClock {
public:
    virtual ~ServerClock() = default;
    // Wall clock: sets every emulated clock, date and weekday when the state is created.
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds: the tick advances clocks and timers by the time really elapsed.
    virtual qint64 monotonic_ms() const = 0;
};

class SystemServerClock : public ServerClock {
public:
    SystemServerClock();
    QDateTime now() const override;
    qint64 monotonic_ms() const override;

private:
    qint64 start_ms_ = 0;
};

class ServerLocale {
public:
    virtual ~ServerLocale() = default;
    // Full weekday name; day 1 = Sunday .. 7 = Saturday (callers pass 1..7 only).
    virtual QString weekday_name(int day) const = 0;
    // Reads a date text as the regional settings do; an invalid QDate when it is no date.
    virtual QDate read_date(const QString& text) const = 0;
};

// QLocale::system() weekday names; dates in the form d.m.yyyy (also d.m.yy) or the locale's short format.
class SystemServerLocale : public ServerLocale {
public:
    QString weekday_name(int day) const override;
    QDate read_date(const QString& text) const override;
};

// Addresses of the client connection, for SCANSYS, SHOWSYSTEM and SHOWIPCONNECT.
struct ServerConnectionInfo {
    QString local_ip;
    quint16 local_port = 0;
    QString remote_ip;
    quint16 remote_port = 0;
};

// ---------------------------------------------------------------------------------------------
// Emulated state.

struct Server_Uhr {
    qint16 Uhrzeit = 0;   // hhmm
    QString Datum;        // "d.m.yyyy", at most 10 characters (held without padding)
    qint16 Wochentag = 1; // 1 = Sunday .. 7 = Saturday (SETDAYOFWEEK allows 0..9)
};

struct Server_Timer {
    qint16 Laeuft = 0;  // >= 1 running
    qint32 Zehntel = 0; // elapsed tenths of a second
};

struct Server_Warteplatz {
    static constexpr int kKommandoWidth = 250;
    qint16 Aktiv = 0;
    qint16 Rest_Zehntel = 0;
    qint16 Laenge = 0;
    QByteArray Kommando; // the delayed line with its CR LF (no padding)
};

// One entry of the project list (lstProject): system name as stored and device number.
struct ServerProjectSystem {
    QString name; // 30 characters, trailing blanks kept
    qint16 device = 0;
};

struct VServerState {
    static constexpr int kVariables = 513; // variable numbers 0..512
    static constexpr int kWaitSlots = 50;  // slots 1..50

    // Project
    QString Server_Projekt_Datei;
    QString Server_Projekt_Pfad;
    QString Server_Projekt_Name;
    qint16 Server_Projekt_laden_Flag = 0;
    QList<ServerProjectSystem> project; // lstProject, index 0 = Zustandsindex 1

    QString Server_Version; // "major.minor.revision"
    ServerConnectionInfo connection;

    // Emulated state, index 0..n (0 unused), n = max(1, project size)
    std::vector<std::array<qint32, kVariables>> Server_Variablen;
    std::vector<Server_Uhr> Server_Uhren;
    std::vector<Server_Timer> Server_Timerliste;
    std::vector<std::array<Server_Warteplatz, kWaitSlots + 1>> Server_Warteschlange;

    // Tick counters
    int step_counter = 0;     // 500 ms step
    qint64 minute_tenths = 0; // tenths towards the next minute step
    qint64 last_tick_ms = -1; // monotonic time of the last tick (-1: none yet)
    qint64 tick_rest_ms = 0;  // milliseconds not yet counted as a tenth

    int system_count() const { return int(project.size()); }
    bool project_loaded() const { return !project.isEmpty(); }
    // 1-based position of the device in the project list, 0 when absent.
    int Zustandsindex(int device) const;
};

// What one 100 ms tick did, for the window.
struct ServerTickResult {
    bool half_second_step = false; // the 500 ms step ran (blink, show or hide the project list)
    bool project_load_ran = false; // a pending load was carried out on this tick
    bool project_loaded = false;   // ... and gave at least one system
    int expired_waits = 0;         // delayed commands put back into the receive queue
};

// ---------------------------------------------------------------------------------------------
// The interpreter: receive queue, command execution, tick, project, macros and e-mails.
// Replies go to the reply sink, one text per call, each ending with CR LF; protocol entries go to
// the protocol sink with their filter argument (-1: subject to the device filter, 0: not).
class CommandInterpreter {
public:
    using ReplySink = std::function<void(const QByteArray& reply)>;
    using ProtocolSink = std::function<void(const QByteArray& text, int filter)>;

    // Receive queue: room for complete lines waiting for the interpreter (macro rows and
    // expired WAITs included); the client's lines among them take at most kClientQueueBytes.
    static constexpr int kReceiveQueueBytes = 65536;
    static constexpr int kClientQueueBytes = 4096;
    static constexpr int kMaxLineLength = 512;

    CommandInterpreter(VServerState& state, const ServerClock& clock, const ServerLocale& locale);

    void set_reply_sink(ReplySink sink) { reply_sink_ = std::move(sink); }
    void set_protocol_sink(ProtocolSink sink) { protocol_sink_ = std::move(sink); }

    VServerState& state() { return state_; }
    const VServerState& state() const { return state_; }

    // --- receiving -------------------------------------------------------------------------
    // Bytes from the client socket: LF ends a line (kept with a CR before it), "~" ends a line
    // and becomes CR LF; each complete line enters the receive queue. The rest waits. A rest
    // that grows past kMaxLineLength without a line end is dropped (the program's guard drops the
    // tail of such a line before it gets here). Blank lines are not queued.
    void feed_received(const QByteArray& data);
    // A new client starts with an empty rest.
    void clear_receive_rest() { receive_rest_.clear(); }
    // The next client came: the unfinished rest and the queued lines of the one before go; macro rows and expired WAITs stay.
    void drop_client_lines();
    // Command text from macros and expired WAITs, framed the same way (own rest).
    void Server_Kommando_einreihen(const QByteArray& text);
    // The 50 ms receive tick: takes one line out of the receive queue, trims it and interprets
    // it. Returns false when the queue was empty.
    bool process_next_line();
    bool receive_queue_empty() const { return rx_queue_.empty(); }
    qsizetype receive_queue_count() const { return rx_queue_.count(); }
    // Lines refused because the queue was full or they were longer than kMaxLineLength.
    int dropped_lines() const { return dropped_lines_; }

    // --- interpreting ----------------------------------------------------------------------
    // One received line (without leading blanks, ending with its line end).
    void Server_Empfangszeile_auswerten(const QByteArray& line);
    // One upper-case line (SCANSYS excluded).
    void Server_Kommando_ausfuehren(const QByteArray& line);

    // --- state, tick and project -----------------------------------------------------------
    void Server_Zustand_initialisieren();
    // The 100 ms tick: 500 ms step with the pending load, minute steps, timers, WAIT countdown.
    ServerTickResult tick();

    // Chooses a project (command line, "FILE=", the open button): loaded on the next 500 ms step.
    void request_project_load(const QString& path);
    // "PATH=": the folder in which macros and e-mails are looked up.
    void set_project_path(const QString& folder) { state_.Server_Projekt_Pfad = folder; }
    // Reads the project at once; true when it gave at least one system. Resets all emulated state.
    bool Server_Projekt_laden(const QString& path);
    // Why the last load refused its file, by its name ("" when it did not): a file past the
    // format's limit.
    QString load_problem() const { return load_problem_; }
    QString project_name() const { return state_.Server_Projekt_Name; }
    int system_count() const { return state_.system_count(); }
    const QList<ServerProjectSystem>& systems() const { return state_.project; }

    void Server_MACRO_ausfuehren(int device, int number);
    void Server_EMAIL_ausfuehren(int device, int number);

    // Texts of the emulated values.
    static QByteArray clock_text(int uhrzeit);        // 930 -> "09.30,00"
    QByteArray date_text(const QString& datum) const; // "1.1.2020" -> "1.1.2020"
    QByteArray weekday_text(int wochentag) const;     // period 7, 1 = Sunday

private:
    void reply(const QByteArray& text);
    void protocol(const QByteArray& text, int filter);
    // Executes one line; returns the command part of a true IF to run in its place (empty: done).
    QByteArray execute_one(const QByteArray& full);
    // The command families execute_one tries in turn; each returns true when the line was its own.
    struct Command;
    bool panel_echo(Command& c);
    bool address_system(Command& c);
    bool system_enquiry(Command& c);
    bool macro_or_mail(Command& c);
    bool condition(Command& c);
    bool delayed_command(Command& c);
    bool port_command(Command& c);
    bool variable_command(Command& c);
    bool timer_command(Command& c);
    bool clock_command(Command& c);
    void log_command(const Command& c);
    void ok();
    void refuse();
    void scansys();
    void queue_line(QByteArray line, bool from_client);
    void frame(QByteArray& rest, const QByteArray& data, bool from_client);

    VServerState& state_;
    const ServerClock& clock_;
    const ServerLocale& locale_;
    ReplySink reply_sink_;
    ProtocolSink protocol_sink_;
    LineQueue rx_queue_{kReceiveQueueBytes};
    std::deque<bool> rx_from_client_; // beside rx_queue_: which lines came from the client
    qsizetype client_bytes_ = 0;      // bytes of the client's lines in rx_queue_
    QByteArray receive_rest_;         // Server_Empfangsrest
    QByteArray queue_rest_;   // Server_Einreihrest
    int dropped_lines_ = 0;
    QString load_problem_;
};

// Upper case as the system's code page does it (CP1252 letters included).
QByteArray server_upper(const QByteArray& line);

// Number reading of the command language from position pos (0-based) of text, looking at most at
// width characters (-1: to the end): blanks, tabs and line feeds skipped, sign, digits, fraction
// rounded half to even. 0 when there are no digits. Returned wide so callers can check ranges.
double server_number(const QByteArray& text, qsizetype pos, qsizetype width = -1);

} // namespace kvl

/*
 * Emulates a controller's text command server on in-memory state. Received bytes and internally
 * produced commands are cut into lines by frame(), queued by queue_line() and run one per call by
 * process_next_line(), which ends in execute_one() and its command families. Each system of the
 * project has a row of variables, a timer, a clock and wait slots, found through Zustandsindex().
 * Answers and log texts leave through two optional sinks. tick() moves the time, performs a
 * requested project load and puts expired WAIT commands back into the same queue, so the owner has
 * to call both tick() and process_next_line() regularly.
 */
#include "virtual_server/command_interpreter.h"
#include "common/cp1252.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "studio/core/project_file.h"
#include "studio/events/email_file.h"
#include "studio/events/macro_file.h"
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace kvl {

// ---------------------------------------------------------------------------------------------
// Sources

SystemServerClock::SystemServerClock()
{
    QElapsedTimer t;
    t.start();
    start_ms_ = t.msecsSinceReference();
}

QDateTime SystemServerClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemServerClock::monotonic_ms() const
{
    // A freshly started timer serves as a reading of the clock: its distance from the reference is
    // the present moment, and taking off start_ms_ leaves the milliseconds since construction.
    QElapsedTimer t;
    t.start();
    return t.msecsSinceReference() - start_ms_;
}

QString SystemServerLocale::weekday_name(int day) const
{
    // 1 = Sunday .. 7 = Saturday; Qt counts 1 = Monday .. 7 = Sunday.
    const int qt_day = day == 1 ? 7 : day - 1;
    return QLocale::system().dayName(qt_day, QLocale::LongFormat);
}

QDate SystemServerLocale::read_date(const QString& text) const
{
    // The dotted day.month.year form is tried before the system's own format, so it reads the same
    // under any regional setting. If it matches but names an impossible day, such as 31.2.2024,
    // the result is an invalid date and the system format is not tried.
    static const QRegularExpression dotted(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{1,4})\\s*$"));
    const QRegularExpressionMatch m = dotted.match(text);
    if (m.hasMatch()) {
        int year = m.captured(3).toInt();
        // One- and two-digit years are placed between 1930 and 2029: 29 becomes 2029 and 30
        // becomes 1930. Three- and four-digit years stay as written.
        if (m.captured(3).size() <= 2)
            year += year < 30 ? 2000 : 1900;
        return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    }
    const QLocale locale = QLocale::system();
    QDate d = locale.toDate(text.trimmed(), QLocale::ShortFormat);
    // A short-format year of two digits comes back as 19xx. If the full year is not in the text, a
    // result before 1930 moves up a century: 25 is read as 1925 and becomes 2025, while a written
    // 1925 stays.
    if (d.isValid() && d.year() < 1930 && !text.contains(QString::number(d.year())))
        d = d.addYears(100);
    return d;
}

// ---------------------------------------------------------------------------------------------
// Text helpers

namespace {

// Upper case by table for single-byte Windows-1252 text, so the result does not depend on the C
// locale. Bytes without an upper-case partner in the table map to themselves.
struct UpperTable {
    std::array<char, 256> map;
    UpperTable()
    {
        for (int c = 0; c < 256; ++c)
            map[c] = char(c);
        for (int c = 'a'; c <= 'z'; ++c)
            map[c] = char(c - 32);
        // The accented letters lie 32 above their capitals. 0xF7 is left out because it is the
        // division sign, and 0xD7 is the multiplication sign, not its capital.
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7)
                map[c] = char(c - 32);
        map[0x9A] = char(0x8A); // š
        map[0x9C] = char(0x8C); // œ
        map[0x9E] = char(0x8E); // ž
        map[0xFF] = char(0x9F); // ÿ
    }
};

// Built on the first call and shared from then on.
const UpperTable& upper_table()
{
    static const UpperTable t;
    return t;
}


} // namespace

QByteArray server_upper(const QByteArray& line)
{
    const auto& map = upper_table().map;
    // The buffer may start uninitialised because the loop below writes every byte; the length
    // never changes.
    QByteArray out(line.size(), Qt::Uninitialized);
    char* o = out.data();
    const char* s = line.constData();
    // char can be signed, and without the cast a byte from 0x80 up would give a negative index.
    for (qsizetype i = 0; i < line.size(); ++i)
        o[i] = map[static_cast<unsigned char>(s[i])];
    return out;
}

namespace {
double number_at(QByteArrayView text, qsizetype pos, qsizetype width = -1)
{
    return line_number(text, pos, width);
}
} // namespace

double server_number(const QByteArray& text, qsizetype pos, qsizetype width)
{
    return number_at(text, pos, width);
}

namespace {

// The highest value a running timer reaches: it shows the full 24 hours for one tenth and then
// goes to 0.
constexpr qint64 kTimerWrap = 864000; // 24 hours in tenths

// Numbers stay double until they pass a range test, because casting a double that does not fit
// into an integer type is undefined. NaN fails both comparisons and so counts as out of range.
bool fits16(double v)
{
    return v >= -32768.0 && v <= 32767.0;
}
bool fits32(double v)
{
    return v >= -2147483648.0 && v <= 2147483647.0;
}
bool fits32(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}
// A fraction passes and is cut by the later cast to an index, so 3.7 addresses variable 3;
// anything below 0 is turned down.
bool variable_number(double v)
{
    return v >= 0 && v < VServerState::kVariables;
}

// The value behind the first occurrence of key; 0 when the key is absent.
double value_after(QByteArrayView text, QByteArrayView key, qsizetype width = -1)
{
    const qsizetype at = text.indexOf(key);
    // A missing key is no error at this level: SETTIMER without HOUR= therefore sets the timer to
    // 0.
    if (at < 0)
        return 0;
    return number_at(text, at + key.size(), width);
}

// N counts the literal's closing zero, so N - 1 bytes are compared. The length test comes first,
// which keeps a short line from being read past its end.
template <size_t N>
inline bool starts(QByteArrayView text, const char (&prefix)[N])
{
    return text.size() >= qsizetype(N - 1) && text[0] == prefix[0] && std::memcmp(text.data(), prefix, N - 1) == 0;
}
// For prefixes out of pointer tables, whose length is known only at run time.
inline bool starts(QByteArrayView text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return size_t(text.size()) >= n && std::memcmp(text.data(), prefix, n) == 0;
}

QByteArray num(qint64 v)
{
    return QByteArray::number(v);
}

// A number as text without a heap allocation.
struct Num {
    // 24 bytes hold the longest case, a sign and 19 digits.
    char buf[24];
    int len = 0;
    explicit Num(qint64 v)
    {
        char tmp[24];
        int n = 0;
        const bool negative = v < 0;
        // Negating in unsigned arithmetic also works for the lowest qint64, whose positive value
        // would not fit the signed type.
        quint64 u = negative ? quint64(0) - quint64(v) : quint64(v);
        // Digits arrive last first and are turned round below: 120 is collected as 0, 2, 1. The do
        // loop runs at least once, so zero gives "0" and not an empty text.
        do {
            tmp[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (negative)
            buf[len++] = '-';
        while (n)
            buf[len++] = tmp[--n];
    }
    // The view points into this object, so the Num must live until join() has copied it; a
    // temporary inside the call expression does.
    operator QByteArrayView() const { return QByteArrayView(buf, len); }
};

// Joins pieces with one allocation.
QByteArray join(std::initializer_list<QByteArrayView> parts)
{
    qsizetype size = 0;
    for (QByteArrayView p : parts)
        size += p.size();
    QByteArray out;
    out.reserve(size);
    for (QByteArrayView p : parts)
        out.append(p);
    return out;
}

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kReplyO = QByteArrayLiteral("O\r\n");
const QByteArray kReplyE = QByteArrayLiteral("E\r\n");

// uhrzeit holds hours and minutes as one decimal number, so it goes through minutes of the day and
// back. 2359 plus 2 minutes is 1439 + 2 = 1441, modulo 1440 gives 1, which is 00:01. Only the time
// wraps; tick() does not move the date or the weekday.
int advance_minutes(int uhrzeit, qint64 minutes)
{
    const int hh = uhrzeit / 100;
    const int mm = uhrzeit % 100;
    const qint64 of_day = (qint64(hh) * 60 + mm + minutes) % 1440;
    return int(of_day / 60 * 100 + of_day % 60);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// State

int VServerState::Zustandsindex(int device) const
{
    // Positions count from 1, so 0 is free to mean "not in the project". If a device number occurs
    // twice, the first entry wins.
    for (qsizetype i = 0; i < project.size(); ++i)
        if (project.at(i).device == device)
            return int(i) + 1;
    return 0;
}

// State, clock and locale are kept by reference and must outlive the interpreter. The tick time is
// set here so that the first tick does not count time from before construction.
CommandInterpreter::CommandInterpreter(VServerState& state, const ServerClock& clock, const ServerLocale& locale)
    : state_(state), clock_(clock), locale_(locale)
{
    state_.last_tick_ms = clock_.monotonic_ms();
    Server_Zustand_initialisieren();
}

void CommandInterpreter::reply(const QByteArray& text)
{
    // Without a sink the answer is dropped; the command itself still takes effect.
    if (reply_sink_)
        reply_sink_(text);
}

void CommandInterpreter::protocol(const QByteArray& text, int filter)
{
    if (protocol_sink_)
        protocol_sink_(text, filter);
}

void CommandInterpreter::Server_Zustand_initialisieren()
{
    // Row 0 of each table is never a system, because Zustandsindex() uses 0 for "not found". At
    // least one further row exists even without a project. All variables, timers and waiting
    // commands are lost here, so this belongs after a change of the project list.
    const int n = std::max(1, state_.system_count());
    state_.Server_Variablen.assign(size_t(n + 1), std::array<qint32, VServerState::kVariables>{});
    state_.Server_Timerliste.assign(size_t(n + 1), Server_Timer{});
    state_.Server_Warteschlange.assign(size_t(n + 1), std::array<Server_Warteplatz, VServerState::kWaitSlots + 1>{});
    const QDateTime now = clock_.now();
    Server_Uhr uhr;
    uhr.Uhrzeit = qint16(now.time().hour() * 100 + now.time().minute());
    uhr.Datum = now.date().toString(QStringLiteral("d.M.yyyy"));
    // Qt counts Monday as 1 and Sunday as 7; here Sunday is 1. Sunday gives 7 % 7 + 1 = 1,
    // Saturday 6 + 1 = 7.
    uhr.Wochentag = qint16(now.date().dayOfWeek() % 7 + 1);
    state_.Server_Uhren.assign(size_t(n + 1), uhr);
    state_.Server_Uhren[0] = Server_Uhr{};
}

// ---------------------------------------------------------------------------------------------
// Receiving

namespace {
// Only blanks before the line end: nothing to interpret.
bool blank_line(const QByteArray& line)
{
    for (const char c : line)
        if (c != ' ' && c != '\r' && c != '\n')
            return false;
    return true;
}
} // namespace

// Takes a finished line or counts it as dropped. Blank lines are passed over without being
// counted, so each queued line has at least one byte.
void CommandInterpreter::queue_line(QByteArray line, bool from_client)
{
    if (blank_line(line))
        return;
    // Client lines have a byte budget of their own on top of the queue's limit; lines from macros
    // and expired waits are not charged to it.
    const bool fits = line.size() <= kMaxLineLength &&
                      (!from_client || line.size() <= kClientQueueBytes - client_bytes_);
    if (!fits || !rx_queue_.push(line)) {
        ++dropped_lines_;
        return;
    }
    // rx_from_client_ runs parallel to rx_queue_, one flag per line, so it may grow only after a
    // successful push. client_bytes_ is the total size of the queued client lines.
    rx_from_client_.push_back(from_client);
    if (from_client)
        client_bytes_ += line.size();
}

namespace {
// Cuts complete lines off the front of rest: LF ends a line and stays, "~" ends it as CR LF.
template <typename Sink>
void cut_lines(QByteArray& rest, Sink&& sink)
{
    // start marks the first byte not yet handed out. "ON~OFF\nTO" gives "ON\r\n" and "OFF\n", and
    // "TO" stays in rest for the next data. The sink must leave rest alone, since the loop is
    // still reading it.
    qsizetype start = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char c = rest.at(i);
        if (c == '\n') {
            sink(rest.mid(start, i + 1 - start));
            start = i + 1;
        } else if (c == '~') {
            sink(rest.mid(start, i - start) + kCrLf);
            start = i + 1;
        }
    }
    rest.remove(0, start);
}
} // namespace

// Each source brings its own rest, so half a client line is never joined to a macro's text.
void CommandInterpreter::frame(QByteArray& rest, const QByteArray& data, bool from_client)
{
    if (data.isEmpty())
        return;
    rest += data;
    cut_lines(rest, [this, from_client](QByteArray line) { queue_line(std::move(line), from_client); });
    if (rest.size() > kMaxLineLength) { // no line end in sight: the line cannot be taken
        rest.clear();
        ++dropped_lines_;
    }
}

void CommandInterpreter::feed_received(const QByteArray& data)
{
    frame(receive_rest_, data, true);
}

// The entrance for commands the server gives itself: macro rows and expired waits. They are only
// queued here and run when process_next_line() reaches them.
void CommandInterpreter::Server_Kommando_einreihen(const QByteArray& text)
{
    frame(queue_rest_, text, false);
}

void CommandInterpreter::drop_client_lines()
{
    receive_rest_.clear();
    // Queued lines are never empty, so a byte count of 0 proves that no client line is waiting.
    // The unfinished line above goes in any case.
    if (client_bytes_ == 0)
        return;
    // The queue is emptied from the front and rebuilt without the client lines. Line and flag are
    // taken out together, and the internal commands keep their order.
    LineQueue kept(kReceiveQueueBytes);
    std::deque<bool> origins;
    while (std::optional<QByteArray> line = rx_queue_.pop()) {
        const bool from_client = rx_from_client_.front();
        rx_from_client_.pop_front();
        if (!from_client) {
            kept.push(*line);
            origins.push_back(false);
        }
    }
    rx_queue_ = std::move(kept);
    rx_from_client_ = std::move(origins);
    client_bytes_ = 0;
}

bool CommandInterpreter::process_next_line()
{
    std::optional<QByteArray> line = rx_queue_.pop();
    if (!line)
        return false;
    // This must be the untrimmed size, the same number queue_line() added, or the client budget
    // would drift.
    if (rx_from_client_.front())
        client_bytes_ -= line->size();
    rx_from_client_.pop_front();
    qsizetype a = 0;
    qsizetype b = line->size();
    while (a < b && line->at(a) == ' ')
        ++a;
    while (b > a && line->at(b - 1) == ' ')
        --b;
    Server_Empfangszeile_auswerten(line->mid(a, b - a));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Interpreting

void CommandInterpreter::Server_Empfangszeile_auswerten(const QByteArray& line)
{
    const QByteArray full = server_upper(line);
    qsizetype a = 0;
    while (a < full.size() && full.at(a) == ' ')
        ++a;
    // SCANSYS is handled before any project test, so it is answered even with no project loaded;
    // then only the entry for number 0 comes back.
    if (full.mid(a, 7) == "SCANSYS") {
        scansys();
        return;
    }
    Server_Kommando_ausfuehren(full);
}

void CommandInterpreter::scansys()
{
    const QByteArray ip = to_cp1252(state_.connection.local_ip);
    reply("FIND_SYSTEM[0]..IP=" + ip + "/ID=virtual KAVELO" + kCrLf);
    for (const ServerProjectSystem& s : state_.project)
        reply("FIND_SYSTEM[" + num(s.device) + "]..IP=" + ip + "/" + to_cp1252(trim_blanks(s.name)) + kCrLf);
}

void CommandInterpreter::Server_Kommando_ausfuehren(const QByteArray& line)
{
    // A true IF returns its command, which runs at once in place of the line and may be an IF
    // again. Each returned command is shorter than the line it came from, because IF[, the "!" and
    // the closing dot fall away, so the loop ends.
    QByteArray next = execute_one(line);
    while (!next.isEmpty())
        next = execute_one(next);
}

namespace {

enum class Cmp { Ne,
                 Gt,
                 Lt,
                 Eq,
                 Ge,
                 Le };

bool compare(qint64 left, Cmp op, qint64 right)
{
    switch (op) {
    case Cmp::Ne: return left != right;
    case Cmp::Gt: return left > right;
    case Cmp::Lt: return left < right;
    case Cmp::Eq: return left == right;
    case Cmp::Ge: return left >= right;
    case Cmp::Le: return left <= right;
    }
    return false;
}

struct OpText {
    const char* text;
    Cmp op;
};
// The position in this table is also the kind number in for_each_operator() and the index into the
// VV tables of condition(); all of them have to change together.
constexpr OpText kOps[] = {{"<>", Cmp::Ne}, {">", Cmp::Gt}, {"<", Cmp::Lt}, {"=", Cmp::Eq}, {">=", Cmp::Ge}, {"<=", Cmp::Le}};

// The operators "C" + comparison present in cond, with the selection rules for ">" and "<".
template <typename Fn>
void for_each_operator(QByteArrayView cond, QByteArrayView c, Fn&& fn)
{
    // Every occurrence of c followed by an operator, by operator.
    qsizetype first[6] = {-1, -1, -1, -1, -1, -1};
    // Records for each operator where its first operand starts. For CLOCK>=1200 both ">=" and ">"
    // are noted, the latter pointing at "=1200".
    for (qsizetype at = cond.indexOf(c); at >= 0; at = cond.indexOf(c, at + 1)) {
        const qsizetype op = at + c.size();
        const char a = op < cond.size() ? cond[op] : 0;
        const char b = op + 1 < cond.size() ? cond[op + 1] : 0;
        int kind = -1;
        int len = 1;
        if (a == '<' && b == '>') {
            kind = 0;
            len = 2;
        } else if (a == '>' && b == '=') {
            kind = 4;
            len = 2;
        } else if (a == '<' && b == '=') {
            kind = 5;
            len = 2;
        } else if (a == '=') {
            kind = 3;
        }
        if (a == '>' && first[1] < 0)
            first[1] = op + 1; // ">" also stands at the front of ">="
        if (a == '<' && first[2] < 0)
            first[2] = op + 1; // "<" also at the front of "<=" and "<>"
        if (kind >= 0 && first[kind] < 0)
            first[kind] = op + len;
    }
    // Drops the shorter operators that were seen only as the front of a longer one: ">" gives way
    // to ">=", and "<" to "<=" or "<>". The rule covers the whole condition, so a separate ">"
    // test beside a ">=" test on the same key is not run either. Calls come in table order, not in
    // text order.
    for (int i = 0; i < 6; ++i) {
        if (first[i] < 0)
            continue;
        if (i == 1 && first[4] >= 0)
            continue;
        if (i == 2 && (first[5] >= 0 || first[0] >= 0))
            continue;
        fn(kOps[i].op, first[i]);
    }
}

} // namespace

// One line on its way through the families: its texts and the system it addresses.
struct CommandInterpreter::Command {
    // full is a reference, so the caller's line must stay alive as long as the command.
    explicit Command(const QByteArray& line)
        : full(line), k(Zeile_Leerzeichen_entfernen(line)) { }
    const QByteArray& full; // upper case, blanks kept (protocol and echo)
    QByteArray k;           // without blanks (what the families test)
    int device = 0;
    Num dev{0};
    // Null until address_system() succeeds, so panel_echo(), which runs before it, must not use
    // these pointers. They lead into the state tables and become invalid when those are set up
    // again.
    std::array<qint32, VServerState::kVariables>* vars = nullptr;
    Server_Uhr* uhr = nullptr;
    Server_Timer* timer = nullptr;
    std::array<Server_Warteplatz, VServerState::kWaitSlots + 1>* waits = nullptr;
    QByteArray next; // the command part of a true IF, run in the line's place
};

void CommandInterpreter::log_command(const Command& c)
{
    // The sink is tested before the text is joined, so an unused protocol costs no allocation.
    if (protocol_sink_)
        protocol_sink_(join({">>> ", c.full}), -1);
}

void CommandInterpreter::ok()
{
    reply(kReplyO);
}

void CommandInterpreter::refuse()
{
    reply(kReplyE);
}

QByteArray CommandInterpreter::execute_one(const QByteArray& full)
{
    Command c(full);
    // The panel echo goes first because it needs no project. A false from address_system() ends
    // the line, whether or not it has already answered.
    if (panel_echo(c) || !address_system(c))
        return {};
    // Families in the order of their tests: the first that takes the line handles it.
    using Family = bool (CommandInterpreter::*)(Command&);
    // A family returns true once the line is its own, even if it refused it; false passes the line
    // on. c.next is filled only by condition(), so for the other families the return value is
    // empty.
    static constexpr Family kFamilies[] = {
        &CommandInterpreter::system_enquiry,
        &CommandInterpreter::macro_or_mail,
        &CommandInterpreter::condition,
        &CommandInterpreter::delayed_command,
        &CommandInterpreter::port_command,
        &CommandInterpreter::variable_command,
        &CommandInterpreter::timer_command,
        &CommandInterpreter::clock_command,
    };
    for (Family family : kFamilies)
        if ((this->*family)(c))
            return std::move(c.next);
    refuse(); // not recognised
    return {};
}

// SEND_COMMAND and S_C: the panel's own lines come back as they are, with or without a project.
bool CommandInterpreter::panel_echo(Command& c)
{
    if (!starts(c.k, "SEND_COMMAND") && !starts(c.k, "S_C"))
        return false;
    protocol("<---| " + c.full, -1);
    reply(c.full);
    return true;
}

// The system in brackets (0 or none: the first of the project); false when the line ends here.
bool CommandInterpreter::address_system(Command& c)
{
    // Without a project the line gets no answer at all, not even E.
    if (!state_.project_loaded())
        return false;
    const qsizetype bracket = c.full.indexOf('[');
    // If there is no bracket, the number is read from the start of the line.
    const double dv = server_number(c.full, bracket < 0 ? 0 : bracket + 1, 5);
    if (!fits16(dv)) {
        refuse();
        return false;
    }
    int d = int(dv);
    if (d == 0)
        d = state_.project.first().device;
    const int zi = state_.Zustandsindex(d);
    // An unknown device is met with silence, while a number beyond 16 bits above is answered with
    // E.
    if (zi == 0)
        return false;
    c.device = d;
    c.dev = Num(d);
    // From here on the families work on the row of the addressed system. With devices 5 and 3 in
    // the project, [3] leads to row 2.
    c.vars = &state_.Server_Variablen[size_t(zi)];
    c.uhr = &state_.Server_Uhren[size_t(zi)];
    c.timer = &state_.Server_Timerliste[size_t(zi)];
    c.waits = &state_.Server_Warteschlange[size_t(zi)];
    return true;
}

// SHOWSYSTEM, SHOWIPCONNECT, HALLO: configuration, connection, greeting.
bool CommandInterpreter::system_enquiry(Command& c)
{
    const ServerConnectionInfo& con = state_.connection;
    if (starts(c.k, "SHOWSYSTEM")) {
        reply("  \r\n");
        reply("VIRTUAL-SERVER CONFIGURATION: (Windows)\r\n");
        reply(QByteArray(30, '-') + kCrLf);
        reply("DEVICE-NR=0\r\n");
        reply("DEVICE-ID=virtual KAVELO Device\r\n");
        reply("IP=" + to_cp1252(con.local_ip) + ":" + num(con.local_port) + kCrLf);
        reply("VERSION=" + to_cp1252(state_.Server_Version) + kCrLf);
        return true;
    }
    if (starts(c.k, "SHOWIPCONNECT")) {
        reply("  \r\n");
        reply("IP-CONNECTION: \r\n");
        reply("--- CLIENT " + QByteArray(19, '-') + kCrLf);
        reply("IP-CLIENT =" + to_cp1252(con.remote_ip) + ":" + num(con.remote_port) + kCrLf);
        return true;
    }
    if (starts(c.k, "HALLO")) {
        reply("[0].HALLO.BACK.from.virtual KVLServer\r\n");
        return true;
    }
    return false;
}

// MACRO[, MACRO_VV[, SENDEMAIL[, SENDEMAIL_VV[: the number directly or from a variable.
bool CommandInterpreter::macro_or_mail(Command& c)
{
    const bool macro = starts(c.k, "MACRO[");
    // The bracket belongs to the prefix, which keeps MACRO[ and MACRO_VV[ apart.
    const bool macro_vv = starts(c.k, "MACRO_VV[");
    const bool mail = starts(c.k, "SENDEMAIL[");
    const bool mail_vv = starts(c.k, "SENDEMAIL_VV[");
    if (!macro && !macro_vv && !mail && !mail_vv)
        return false;
    const double v = value_after(c.k, "]");
    double n = v;
    // In the _VV forms the number names a variable whose content is the macro or e-mail number.
    // The content can be any 32-bit value, so the 16-bit test follows after this step.
    if (macro_vv || mail_vv) {
        if (!variable_number(v)) {
            refuse();
            return true;
        }
        n = (*c.vars)[size_t(v)];
    }
    if (!fits16(n)) {
        refuse();
        return true;
    }
    log_command(c);
    if (macro || macro_vv)
        Server_MACRO_ausfuehren(c.device, int(n));
    else
        Server_EMAIL_ausfuehren(c.device, int(n));
    // O confirms the command, not its result: it is also sent when no macro or e-mail file is
    // found. A macro's rows are only queued by then and run later.
    ok();
    return true;
}

// IF[: day, date, clock, timer hours and variable tests; a true test runs the command after "!".
bool CommandInterpreter::condition(Command& c)
{
    if (!starts(c.k, "IF["))
        return false;
    const QByteArray& k = c.k;
    const auto& vars = *c.vars;
    const Server_Uhr& uhr = *c.uhr;
    // The first "!" ends the condition. IF[1]VAR=5VAL>10!MACRO[1]3. tests whether variable 5 is
    // above 10 and, if so, hands on MACRO[1]3 as the next command.
    const qsizetype bang = k.indexOf('!');
    const QByteArrayView cond = bang < 0 ? QByteArrayView(k) : QByteArrayView(k).first(bang);
    const qint64 uhrzeit = uhr.Uhrzeit;
    // Whole hours, cut off: 71999 tenths still count as 1 hour.
    const qint64 hours = c.timer->Zehntel / 36000;
    bool found = false;
    bool holds = false;
    bool range_error = false;
    // An operand out of range only raises the flag, so the remaining tests still run, but the
    // whole line is then refused even if one of them holds.
    auto operand16 = [&](qsizetype at) {
        const double x = number_at(cond, at);
        if (!fits16(x)) {
            range_error = true; // refused below; a number past 64 bits has no integer value
            return qint64(0);
        }
        return qint64(x);
    };
    // Several tests in one condition are joined by OR. found records that at least one test was
    // made, which later decides between O and E.
    auto test = [&](bool result) {
        found = true;
        holds = holds || result;
    };

    if (cond.contains("]DAYOFWEEK")) {
        const qint64 w = operand16(cond.indexOf("WEEK=") < 0 ? cond.size() : cond.indexOf("WEEK=") + 5);
        // A day outside 1 to 7 does not count as a test, so a line with nothing else to test is
        // refused.
        if (w >= 1 && w <= 7)
            test(w == uhr.Wochentag);
    }
    if (cond.contains("]DATE")) {
        auto part = [&](const char* key) {
            const qsizetype at = cond.indexOf(key);
            return at < 0 ? qint64(0) : operand16(at + 2);
        };
        // Inside a date the parts are joined by AND, and a part that is missing or 0 fits any
        // value: D=24 with M=12 holds on every 24 December. If the system's stored date cannot be
        // read, the test is made and fails.
        const qint64 y = part("Y=");
        const qint64 m = part("M=");
        const qint64 dd = part("D=");
        const QDate date = locale_.read_date(uhr.Datum);
        test(date.isValid() && (y == 0 || y == date.year()) && (m == 0 || m == date.month()) &&
             (dd == 0 || dd == date.day()));
    }
    if (cond.contains("]CLOCK"))
        for_each_operator(cond, "CLOCK", [&](Cmp op, qsizetype at) { test(compare(uhrzeit, op, operand16(at))); });
    if (cond.contains("]TIMERVAL"))
        for_each_operator(cond, "TIMERVAL", [&](Cmp op, qsizetype at) { test(compare(hours, op, operand16(at))); });
    if (cond.contains("]VAR=")) {
        // The variable number is checked before the table is read; an invalid one refuses the
        // line.
        const double n = number_at(cond, cond.indexOf("]VAR=") + 5);
        if (!variable_number(n)) {
            range_error = true;
        } else {
            const qint64 value = vars[size_t(n)];
            for_each_operator(cond, "VAL", [&](Cmp op, qsizetype at) {
                const double x = number_at(cond, at);
                if (!fits32(x)) {
                    range_error = true;
                    return;
                }
                test(compare(value, op, qint64(x)));
            });
            // The pass over VAL does not meet these tests, because there VAL is followed by "_"
            // and not by an operator.
            for_each_operator(cond, "VAL_VV", [&](Cmp op, qsizetype at) {
                const double m = number_at(cond, at);
                if (!variable_number(m)) {
                    range_error = true;
                    return;
                }
                test(compare(value, op, vars[size_t(m)]));
            });
            // Both lists follow the order of kOps, since the same index picks the operator. Each
            // key holds the complete operator, so VV>TIMER is not found inside VV>=TIMER.
            static const char* const kVvTimer[] = {"VV<>TIMER", "VV>TIMER", "VV<TIMER",
                                                   "VV=TIMER", "VV>=TIMER", "VV<=TIMER"};
            static const char* const kVvClock[] = {"VV<>CLOCK", "VV>CLOCK", "VV<CLOCK",
                                                   "VV=CLOCK", "VV>=CLOCK", "VV<=CLOCK"};
            if (cond.contains(QByteArrayView("VV"))) {
                for (int i = 0; i < 6; ++i) {
                    if (cond.contains(QByteArrayView(kVvTimer[i])))
                        test(compare(value, kOps[i].op, hours));
                    if (cond.contains(QByteArrayView(kVvClock[i])))
                        test(compare(value, kOps[i].op, uhrzeit));
                }
            }
        }
    }
    // Refused before logging and before the command behind "!" gets a chance to run.
    if (range_error) {
        refuse();
        return true;
    }
    log_command(c);
    if (holds && bang >= 0) {
        // The command ends at the last dot of the line. In a nested IF the outer one takes off the
        // final dot and leaves the inner one its own.
        const qsizetype dot = k.lastIndexOf('.');
        if (dot > bang + 1) {
            // No O is sent for the IF itself here; the answer comes from the command that follows.
            // A true condition without a command ending in a dot is only acknowledged below.
            c.next = k.mid(bang + 1, dot - bang - 1) + kCrLf;
            return true;
        }
    }
    if (found)
        ok();
    else
        refuse();
    return true;
}

// WAIT: the command in braces goes into a free wait slot of the system.
bool CommandInterpreter::delayed_command(Command& c)
{
    if (!starts(c.k, "WAIT"))
        return false;
    const QByteArray& k = c.k;
    const double t = value_after(k, "WAIT");
    if (!fits16(t)) {
        refuse();
        return true;
    }
    QByteArray command;
    // Without a complete pair of braces the command stays empty. It still takes a slot, but queues
    // nothing when the time is up.
    const qsizetype open = k.indexOf('{');
    if (open >= 0) {
        const qsizetype close = k.indexOf('}', open + 1);
        if (close >= 0)
            command = k.mid(open + 1, close - open - 1) + kCrLf;
    }
    // The length includes the added line end. A command that is too long is refused and not cut,
    // since a shortened one could mean something else.
    if (command.size() > Server_Warteplatz::kKommandoWidth) {
        refuse();
        return true;
    }
    log_command(c);
    auto& wait_slots = *c.waits;
    // Slots count from 1, so 0 stands for "none free". A full queue shows only in the protocol;
    // the answer is O in both cases.
    int free_slot = 0;
    for (int s = 1; s <= VServerState::kWaitSlots && free_slot == 0; ++s)
        if (wait_slots[size_t(s)].Aktiv == 0)
            free_slot = s;
    if (free_slot == 0) {
        protocol("          (wait queue full)", 0);
    } else {
        Server_Warteplatz& slot = wait_slots[size_t(free_slot)];
        slot.Aktiv = 1;
        // Zero and negative times become one tenth, because tick() passes over slots with nothing
        // left to count and the command would never run.
        slot.Rest_Zehntel = qint16(t > 0 ? t : 1);
        slot.Kommando = command;
        slot.Laenge = qint16(command.size());
    }
    ok();
    return true;
}

// Port outputs (acknowledged only) and the hour meters of a port.
bool CommandInterpreter::port_command(Command& c)
{
    const QByteArray& k = c.k;
    if (starts(k, "TO") || starts(k, "ON") || starts(k, "OFF") || starts(k, "ADD_STRING")) {
        log_command(c);
        ok();
        return true;
    }
    // The order sets the case numbers of the switch below.
    static const char* const kHourMeters[] = {"GETHOURMETER", "RESETHOURMETER", "SETHOURMETER", "STARTHOURMETER",
                                              "STOPHOURMETER"};
    int which = 0;
    while (which < 5 && !starts(k, kHourMeters[which]))
        ++which;
    if (which == 5)
        return false;
    const qsizetype colon = c.full.indexOf(':');
    // The port number stands behind the first colon; without one the number is read from the start
    // of the line.
    const double pv = server_number(c.full, colon < 0 ? 0 : colon + 1, 5);
    if (!fits16(pv)) {
        refuse();
        return true;
    }
    const Num port_no{qint64(pv)};
    log_command(c);
    auto head = [&](QByteArrayView tail) { reply(join({"[", c.dev, ":", port_no, "] PORTTIMER ", tail})); };
    // No hour meter is stored: GETHOURMETER answers 0 and STOP whatever was sent before, and
    // SETHOURMETER only returns its own value. These answers take the place of O.
    switch (which) {
    case 0: head("HOUR=0 STATE=STOP\r\n"); break;
    case 1: head("HOUR=0\r\n"); break;
    case 2: head(join({"HOUR=", Num(qint64(value_after(k, "HOUR=", 5))), kCrLf})); break;
    case 3: head("START\r\n"); break;
    default: head("STOP\r\n"); break;
    }
    return true;
}

// SETVAR, SETVAL..., GETVAR and the arithmetic VARADD/VARSUB/VARMULTI/VARDIVI.
bool CommandInterpreter::variable_command(Command& c)
{
    const QByteArray& k = c.k;
    auto& vars = *c.vars;
    const qsizetype var_at = k.indexOf("VAR=");
    // VAR= has to stand at index 5 or later. In SETVAR=5 it begins at 3, so that line is not taken
    // here and ends up refused as unknown.
    if (var_at >= 5) {
        int form = -1;
        // The index of the matching form is the case number below; GETVAR, number 5, answers
        // before any change is made.
        static const char* const kForms[] = {"SETVAR", "SETVAL++", "SETVAL--", "SETVAL=+", "SETVAL=-", "GETVAR"};
        for (int f = 0; f < 6 && form < 0; ++f)
            if (starts(k, kForms[f]))
                form = f;
        if (form >= 0) {
            const double n = server_number(k, var_at + 4, 5);
            if (!variable_number(n)) {
                refuse();
                return true;
            }
            qint32& var = vars[size_t(n)];
            if (form == 5) {
                log_command(c);
                reply(join({"[", c.dev, "] VAR=", Num(qint64(n)), " VALUE=", Num(var), kCrLf}));
                return true;
            }
            // Calculated in 64 bits so that an overflow can be seen before storing. 2147483647
            // plus 1 gives 2147483648, which is refused, and the variable keeps its old value.
            qint64 result = 0;
            switch (form) {
            case 0: result = qint64(value_after(k, "VAL=", 5)); break;
            case 1: result = qint64(var) + 1; break;
            case 2: result = qint64(var) - 1; break;
            case 3: result = qint64(var) + qint64(value_after(k, "SETVAL=+", 5)); break;
            default: result = qint64(var) - qint64(value_after(k, "SETVAL=-", 5)); break;
            }
            if (!fits32(result)) {
                refuse();
                return true;
            }
            log_command(c);
            var = qint32(result);
            ok();
            return true;
        }
    }

    // The arithmetic forms name the target behind the command and the two sources behind VAR1= and
    // VAR2=: VARADD=3[1]VAR1=1VAR2=2 puts the sum of variables 1 and 2 into variable 3.
    const qsizetype var1_at = k.indexOf("VAR1=");
    const qsizetype var2_at = k.indexOf("VAR2=");
    if (var1_at < 5 || var2_at < 10)
        return false;
    int form = -1;
    static const char* const kForms[] = {"VARADD=", "VARSUB=", "VARMULTI=", "VARDIVI="};
    for (int f = 0; f < 4 && form < 0; ++f)
        if (starts(k, kForms[f]))
            form = f;
    if (form < 0)
        return false;
    const double x = server_number(k, qsizetype(qstrlen(kForms[form])), 5);
    const double a = server_number(k, var1_at + 5, 5);
    const double b = server_number(k, var2_at + 5, 5);
    if (!variable_number(x) || !variable_number(a) || !variable_number(b)) {
        refuse();
        return true;
    }
    // Both values are copied before the result is stored, so the target may be one of the sources.
    // As 64-bit numbers, the product of two 32-bit values always fits.
    const qint64 va = vars[size_t(a)];
    const qint64 vb = vars[size_t(b)];
    qint64 result = 0;
    switch (form) {
    case 0: result = va + vb; break;
    case 1: result = va - vb; break;
    case 2: result = va * vb; break;
    default: {
        if (vb == 0) {
            refuse();
            return true;
        }
        // Rounds to the nearest whole number, and an exact half to the even one: 5 / 2 stays 2, 7
        // / 2 becomes 4 and -7 / 2 becomes -4.
        qint64 q = va / vb;
        const qint64 r = va % vb;
        const qint64 twice = 2 * (r < 0 ? -r : r);
        const qint64 div = vb < 0 ? -vb : vb;
        // The sign comes from the operands, because the quotient can be 0: -2 / 3 has quotient 0
        // and remainder -2, and has to round to -1.
        const bool negative = (va < 0) != (vb < 0);
        if (twice > div || (twice == div && (q % 2 != 0)))
            q += negative ? -1 : 1;
        result = q;
        break;
    }
    }
    // Also catches the one quotient that outgrows 32 bits, -2147483648 divided by -1.
    if (!fits32(result)) {
        refuse();
        return true;
    }
    log_command(c);
    vars[size_t(x)] = qint32(result);
    ok();
    return true;
}

// The system timer: GETTIMER, SETTIMER, RESETTIMER, STARTTIMER, STOPTIMER.
bool CommandInterpreter::timer_command(Command& c)
{
    const QByteArray& k = c.k;
    Server_Timer& timer = *c.timer;
    if (starts(k, "GETTIMER")) {
        log_command(c);
        reply(join({"[", c.dev, "] TIMER HOUR=", Num(timer.Zehntel / 36000), " STATE=",
                    timer.Laeuft >= 1 ? "START" : "STOP", kCrLf}));
        return true;
    }
    if (starts(k, "SETTIMER")) {
        const double h = value_after(k, "HOUR=");
        // The test covers the tenths, not the hours: 59652 hours give 2147472000 and fit, 59653 do
        // not.
        if (!fits32(h * 36000.0)) {
            refuse();
            return true;
        }
        log_command(c);
        // Only whole hours are taken over. 30 hours are stored and reported as 30 until the
        // running timer's next step wraps them. Neither this nor RESETTIMER changes whether the
        // timer runs.
        timer.Zehntel = qint32(qint64(h) * 36000);
        reply(join({"[", c.dev, "] TIMER HOUR=", Num(qint64(h)), kCrLf}));
        return true;
    }
    if (starts(k, "RESETTIMER")) {
        log_command(c);
        timer.Zehntel = 0;
        reply(join({"[", c.dev, "] TIMER RESET\r\n"}));
        return true;
    }
    if (starts(k, "STARTTIMER")) {
        log_command(c);
        timer.Laeuft = 1;
        reply(join({"[", c.dev, "] TIMER START\r\n"}));
        return true;
    }
    if (starts(k, "STOPTIMER")) {
        log_command(c);
        timer.Laeuft = 0;
        reply(join({"[", c.dev, "] TIMER STOP\r\n"}));
        return true;
    }
    return false;
}

// Clock, date and weekday of the system: GET... and SET... each answer with the value.
bool CommandInterpreter::clock_command(Command& c)
{
    const QByteArray& k = c.k;
    Server_Uhr& uhr = *c.uhr;
    // The clock is captured by reference and read when the reply is made, so the SET commands
    // answer with the new value.
    auto clock_reply = [&] { reply(join({"[", c.dev, "] CLOCK=", clock_text(uhr.Uhrzeit), kCrLf})); };
    auto date_reply = [&] { reply(join({"[", c.dev, "] DATE=", date_text(uhr.Datum), kCrLf})); };
    auto day_reply = [&] { reply(join({"[", c.dev, "] DAY OF WEEK=", weekday_text(uhr.Wochentag), kCrLf})); };
    if (starts(k, "GETCLOCK")) {
        log_command(c);
        clock_reply();
        return true;
    }
    if (starts(k, "GETDATE")) {
        log_command(c);
        date_reply();
        return true;
    }
    if (starts(k, "GETDAYOFWEEK")) {
        log_command(c);
        day_reply();
        return true;
    }
    if (starts(k, "SETCLOCK")) {
        const double t = value_after(k, "CLOCK=", 4);
        // The last two digits are minutes: 1275 is refused for its 75, 2360 for being above 2359.
        if (t < 0 || t > 2359 || qint64(t) % 100 > 59) {
            refuse();
            return true;
        }
        log_command(c);
        uhr.Uhrzeit = qint16(t);
        clock_reply();
        return true;
    }
    if (starts(k, "SETDATE")) {
        QByteArray text;
        const qsizetype at = k.indexOf("DATE=");
        if (at >= 0) {
            // Takes at most 10 characters and stops at "[" or the line end, so
            // SETDATE=24.12.2024[1] gives 24.12.2024. The text is stored as it came and is only
            // read as a date when needed.
            for (qsizetype i = at + 5; i < k.size() && text.size() < 10; ++i) {
                const char ch = k.at(i);
                if (ch == '[' || ch == '\r' || ch == '\n')
                    break;
                text += ch;
            }
        }
        log_command(c);
        uhr.Datum = from_cp1252(text);
        date_reply();
        return true;
    }
    if (starts(k, "SETDAYOFWEEK")) {
        const double w = value_after(k, "DAYOFWEEK=", 1);
        log_command(c);
        uhr.Wochentag = qint16(w);
        day_reply();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Texts of emulated values

QByteArray CommandInterpreter::clock_text(int uhrzeit)
{
    // Filled up to four digits so that hours and minutes can be split: 905 becomes 0905 and then
    // 09.05,00.
    QByteArray digits = QByteArray::number(uhrzeit < 0 ? 0 : uhrzeit);
    if (digits.size() < 4)
        digits = QByteArray(4 - digits.size(), '0') + digits;
    return digits.left(digits.size() - 2) + "." + digits.right(2) + ",00";
}

QByteArray CommandInterpreter::date_text(const QString& datum) const
{
    const QDate d = locale_.read_date(datum);
    // A text that cannot be read as a date is returned as it was stored.
    if (!d.isValid())
        return to_cp1252(datum);
    return to_cp1252(QStringLiteral("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year(), 4, 10, QLatin1Char('0')));
}

QByteArray CommandInterpreter::weekday_text(int wochentag) const
{
    // Folds any number into 1 to 7, also below 1: 0 gives 7 and 8 gives 1. The extra + 7 is needed
    // because % keeps the sign of a negative number.
    const int day = ((wochentag - 1) % 7 + 7) % 7 + 1;
    return to_cp1252(locale_.weekday_name(day));
}

// ---------------------------------------------------------------------------------------------
// Tick

ServerTickResult CommandInterpreter::tick()
{
    ServerTickResult result;

    // 500 ms step with the pending project load
    if (++state_.step_counter > 4) {
        result.half_second_step = true;
        // The flag -1 marks a requested load. It is cleared after one attempt whatever the
        // outcome, so a project that fails to load is not tried again every half second.
        if (!state_.Server_Projekt_Datei.isEmpty() && state_.Server_Projekt_laden_Flag == -1) {
            result.project_load_ran = true;
            result.project_loaded = Server_Projekt_laden(state_.Server_Projekt_Datei);
            state_.Server_Projekt_laden_Flag = 0;
        }
        state_.step_counter = 0;
    }

    // Elapsed tenths by the monotonic clock: late ticks catch up.
    const qint64 now = clock_.monotonic_ms();
    // A negative last time means no tick has been recorded, and 100 ms are assumed.
    qint64 elapsed = state_.last_tick_ms < 0 ? 100 : now - state_.last_tick_ms;
    state_.last_tick_ms = now;
    if (elapsed < 0)
        elapsed = 0;
    // Milliseconds short of a tenth carry over: 250 ms give 2 tenths and leave 50, so 150 ms at
    // the next tick give 2 more.
    elapsed += state_.tick_rest_ms;
    const qint64 tenths = elapsed / 100;
    state_.tick_rest_ms = elapsed % 100;

    // Read after the possible load above, because loading sets up the tables with a new size.
    const int n = int(state_.Server_Uhren.size()) - 1;
    state_.minute_tenths += tenths;
    // All systems share one minute counter. 1250 tenths move the clocks by 2 minutes and leave 50.
    // SETCLOCK does not touch the counter, so the first minute after it can be shorter.
    if (state_.minute_tenths >= 600) {
        const qint64 minutes = state_.minute_tenths / 600;
        state_.minute_tenths %= 600;
        for (int s = 1; s <= n; ++s) {
            Server_Uhr& uhr = state_.Server_Uhren[size_t(s)];
            uhr.Uhrzeit = qint16(advance_minutes(uhr.Uhrzeit, minutes));
        }
    }
    if (tenths > 0) {
        for (int s = 1; s <= n; ++s) {
            Server_Timer& t = state_.Server_Timerliste[size_t(s)];
            if (t.Laeuft < 1)
                continue;
            // Widened to 64 bits because a timer may hold nearly the whole 32-bit range. The
            // modulus is one above the limit, so 864000 itself still occurs before 0.
            qint64 z = t.Zehntel;
            qint64 steps = tenths;
            if (z + 1 > kTimerWrap) { // set beyond a day: the first step wraps it
                z = 0;
                --steps;
            }
            t.Zehntel = qint32((z + steps) % (kTimerWrap + 1));
        }
    }

    // WAIT countdown, one tenth per tick
    for (int s = 1; s <= n; ++s) {
        auto& wait_slots = state_.Server_Warteschlange[size_t(s)];
        for (int w = 1; w <= VServerState::kWaitSlots; ++w) {
            Server_Warteplatz& slot = wait_slots[size_t(w)];
            // Waits count calls of tick(), not elapsed time, so late ticks lengthen them, unlike
            // the clocks and timers above.
            if (slot.Aktiv < 1 || slot.Rest_Zehntel <= 0)
                continue;
            if (--slot.Rest_Zehntel <= 0) {
                // The slot is released and its command queued, not run here; it waits its turn
                // behind the lines already queued.
                slot.Aktiv = 0;
                Server_Kommando_einreihen(slot.Kommando.left(slot.Laenge));
                slot.Kommando.clear();
                slot.Laenge = 0;
                ++result.expired_waits;
            }
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Project, macros, e-mails

void CommandInterpreter::request_project_load(const QString& path)
{
    // Only notes the wish. The load happens in the next half-second step of tick(), and until then
    // the project in memory stays in use.
    state_.Server_Projekt_Datei = path;
    state_.Server_Projekt_Pfad = Pfad_aus_Dateipfad(path);
    state_.Server_Projekt_laden_Flag = -1;
}

bool CommandInterpreter::Server_Projekt_laden(const QString& path)
{
    load_problem_.clear();
    state_.project.clear();
    // The common way out of a failed load: no project, no path and fresh tables. tick() passes
    // Server_Projekt_Datei itself as path, so path must not be read once this has cleared it.
    auto none = [this] {
        state_.project.clear();
        state_.Server_Projekt_Pfad.clear();
        state_.Server_Projekt_Datei.clear();
        state_.Server_Projekt_Name.clear();
        Server_Zustand_initialisieren();
        return false;
    };
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return none();
    const ProjectFileContent content = read_project_file(path);
    // Only this failure leaves a text in load_problem_; the others show in the return value alone.
    if (content.status == ProjectLoadStatus::TooBig) {
        load_problem_ = QFileInfo(path).fileName() + QStringLiteral(": ") + project_too_big_text();
        protocol("          (" + to_cp1252(QDir::toNativeSeparators(path) + QStringLiteral(": ") + project_too_big_text()) + ")", 0);
    }
    if (!project_loaded(content.status))
        return none();
    // Entry 0 is passed over, and only live entries become addressable systems.
    for (size_t i = 1; i < content.systems.size(); ++i) {
        const SYS_Datensatz& s = content.systems[i];
        if (!s.live())
            continue;
        state_.project.append(ServerProjectSystem{fixed_width(s.Name, SYS_Datensatz::kNameWidth), s.DevNr});
    }
    if (state_.project.isEmpty())
        return none();
    state_.Server_Projekt_Name = trim_blanks(content.header.Name);
    // Has to follow the filling of the list, since the tables are sized from the number of
    // systems.
    Server_Zustand_initialisieren();
    return true;
}

namespace {
QString server_file(const QString& folder, int device, int number, const char* ending)
{
    // An empty result stands for "no file". Device 2 and number 15 with ending MAC ask for
    // 2_15.MAC.
    if (folder.isEmpty())
        return {};
    return find_file_nocase(folder, QStringLiteral("%1_%2.%3").arg(device).arg(number).arg(QLatin1String(ending)));
}
} // namespace

void CommandInterpreter::Server_MACRO_ausfuehren(int device, int number)
{
    const QString path = server_file(state_.Server_Projekt_Pfad, device, number, "MAC");
    if (path.isEmpty()) {
        protocol("          (no macro)", -1);
        return;
    }
    const Result<MacroFileContent> file = read_macro_file(path);
    // A file that reads well but carries another identifier is treated like a missing macro.
    if (!file || file->header.Kennung != QLatin1String("MAC_")) {
        protocol("          (no macro)", 0);
        return;
    }
    protocol("          (Macro-Name=" + to_cp1252(trim_blanks(file->header.Name)) + ")", 0);
    for (const MAC_Zeile& row : file->rows) {
        // Rows with a syntax length below 2 hold no command to run.
        if (row.Syntaxlaenge < 2)
            continue;
        QByteArray command = to_cp1252(row.command());
        protocol("          " + command, 0);
        // A row always ends its last command, so it never runs into the next queued text.
        if (!command.endsWith('~') && !command.endsWith('\n'))
            command += '~';
        // Rows go to the back of the queue. A macro that calls itself therefore does not recurse;
        // its next round waits until the line is reached.
        Server_Kommando_einreihen(command);
    }
}

void CommandInterpreter::Server_EMAIL_ausfuehren(int device, int number)
{
    const QString path = server_file(state_.Server_Projekt_Pfad, device, number, "CML");
    if (path.isEmpty()) {
        protocol("          (no email)", -1);
        return;
    }
    // The e-mail is only emulated: its name is read for the protocol and nothing is sent.
    const Result<QString> name = read_email_name(path);
    if (!name) {
        protocol("          (no email)", 0);
        return;
    }
    protocol("          (Email-Name=" + to_cp1252(trim_blanks(*name)) + ")", 0);
}

} // namespace kvl

#pragma once
#include <QApplication>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>
#include <ostream>

#include "common/atomic_file.h"

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}

// Fixtures shared by every folder's tests: program folders, pseudo terminals,
// a loopback FTP server, free ports and the programs of the build.
namespace kvl::test {

// data/ of the source tree and the program folder of the build (build/bin).
QString data_source_dir();
QString program_dir();
// Helper executables built for the tests (kvl_single_instance_probe).
QString helper_program(const QString& name);

// Whole-file helpers for fixtures: the bytes of a file ("" when unreadable), and
// writing bytes to a file (created or truncated; false when it cannot be written).
QByteArray read_file_bytes(const QString& path);
bool write_file_bytes(const QString& path, const QByteArray& bytes);
// Everything under a folder, for checking that nothing there changed: each entry's path
// relative to it with its bytes, a link as "-> <target>", a folder as "<dir>", plus the mode bits.
QMap<QString, QByteArray> folder_state(const QString& dir);

// While it lives, every whole-file write of this thread (write_file_atomic) fails as a full
// disk would: the first `after_bytes` of the new content reach the temporary file, then the
// write reports `reason`. It notes what the failed writes had put where.
class FailingWrites {
public:
    explicit FailingWrites(qint64 after_bytes = 16, const QString& reason = QStringLiteral("No space left on device"));
    int failures() const { return *failures_; }
    // Size of the file the last failed write had written into, and whether that file was the target.
    qint64 partial_size() const { return *partial_size_; }
    bool wrote_into_target() const { return *into_target_; }

private:
    std::shared_ptr<int> failures_ = std::make_shared<int>(0);
    std::shared_ptr<qint64> partial_size_ = std::make_shared<qint64>(-1);
    std::shared_ptr<bool> into_target_ = std::make_shared<bool>(false);
    std::unique_ptr<ScopedAtomicWriteSeam> seam_;
};

// While it lives, no file of this process may grow past `bytes`: the kernel refuses the
// write with EFBIG (root included), as a full disk refuses it with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    qint64 saved_cur_ = 0;
    void (*previous_)(int) = nullptr;
    bool armed_ = false;
    bool ok_ = false;
};

// The peak memory of this process from now on: at construction the kernel's high-water mark
// (VmHWM) is set back to what the process holds then (/proc/self/clear_refs), so growth() is
// how far the peak rose above that since, whatever came before in the process.
class PeakMemory {
public:
    PeakMemory();
    bool ok() const { return start_ >= 0; }
    // Bytes the peak rose above the start; -1 when it cannot be read.
    qint64 growth() const;

private:
    qint64 start_ = -1;
};

// Runs the event loop until `condition` holds or `timeout_ms` passed; returns the condition.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);

// Polls a peer that answers lines in order until it answers: `ask()` sends a probe while
// `answered()` is false, one probe per `gap_ms`. Answers to earlier probes may still be on their
// way then, so `mark()` sends a line the peer echoes and the wait goes on until `marked()`:
// after that echo no answer to a probe is left to come. False when either wait runs out.
bool ask_until_answered(const std::function<void()>& ask, const std::function<bool()>& answered,
                        const std::function<void()>& mark, const std::function<bool()>& marked,
                        int timeout_ms = 5000, int gap_ms = 300);

// A connection that ends with the scope holding it: for a lambda that captures locals by
// reference and listens to an object that outlives them. Declare it after those locals.
class ScopedConnection {
public:
    ScopedConnection(QMetaObject::Connection c) : c_(std::move(c)) {}
    ~ScopedConnection() { QObject::disconnect(c_); }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    QMetaObject::Connection c_;
};

// Closes the modal dialog that is open (rejects it when it is a QDialog), so a test that met
// the wrong dialog goes on instead of waiting inside its exec().
void close_modal(QWidget* w);

// Answers the next modal dialog of type T from inside its exec(): `act` runs on it as soon as the
// event loop turns, after `*seen` (when given) is set. No such dialog fails the test; a modal
// dialog of another type is closed first, so the test fails at once instead of hanging.
template <typename T>
void on_next_modal(std::function<void(T*)> act, bool* seen = nullptr)
{
    QTimer::singleShot(0, [act, seen] {
        QWidget* open = QApplication::activeModalWidget();
        auto* d = qobject_cast<T*>(open);
        if (!d) {
            ADD_FAILURE() << "no modal dialog of the expected type"
                          << (open ? " (found " + std::string(open->metaObject()->className()) + ", closed it)"
                                   : std::string());
            close_modal(open);
            return;
        }
        if (seen)
            *seen = true;
        act(d);
    });
}

// Answers the modal dialog of type T that a timer of the program opens later (a send tick):
// `act` runs on it once it shows.
template <typename T>
void answer_when_shown(std::function<void(T*)> act)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(d);
    });
    poll->start();
}

// A free TCP port on 127.0.0.1 (free when asked; bind it soon).
quint16 free_tcp_port();

// A loopback TCP port on which nobody listens while this lives: a socket bound to it that never
// listens holds it, so no other socket can listen there (nor take it for a connection of its own)
// and a connect to it is refused. For a "closed port" that another process cannot open meanwhile.
class ClosedTcpPort {
public:
    ClosedTcpPort();
    ~ClosedTcpPort();
    ClosedTcpPort(const ClosedTcpPort&) = delete;
    ClosedTcpPort& operator=(const ClosedTcpPort&) = delete;

    // 0 when no port could be held.
    quint16 port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

// A loopback TCP peer that stands in for a controller: listens on 127.0.0.1, keeps the
// newest connection and collects what arrives on it.
class LoopbackPeer {
public:
    LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // Listens on a free port; false when it cannot.
    bool listen();
    quint16 port() const { return server_.serverPort(); }
    QTcpServer& server() { return server_; }
    // The newest connection; null until one came.
    QTcpSocket* peer() const { return peer_; }
    bool connected() const { return peer_ && peer_->state() == QAbstractSocket::ConnectedState; }
    // Everything received so far on the newest connection.
    const QByteArray& received() const { return received_; }
    void clear_received() { received_.clear(); }
    // Waits until the received bytes hold `bytes` (from the start when empty: any byte).
    bool wait_for(const QByteArray& bytes, int timeout_ms = 5000);
    // Answers every complete line received (ending in LF) with `reply(line)`; empty = no reply.
    void set_answer(std::function<QByteArray(const QByteArray& line)> reply) { reply_ = std::move(reply); }

private:
    void on_ready_read();
    QTcpServer server_;
    QPointer<QTcpSocket> peer_;
    QByteArray received_;
    QByteArray pending_line_;
    std::function<QByteArray(const QByteArray&)> reply_;
};

// Language file bytes: record 1 holds `header`, record n holds texts[n]; every
// record 83 bytes (80 text bytes CP1252 blank-padded, a blank, CR LF).
// `records` > 0 pads the file with blank records up to that count.
QByteArray language_file_bytes(const QMap<int, QString>& texts,
                               const QString& header = QStringLiteral("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN"),
                               int records = 0);

// A temporary program folder: a copy of data/ with Default.INI as KVL_Studio.INI.
class ProgramFolder {
public:
    struct Options {
        bool settings_file = true;     // Default.INI becomes KVL_Studio.INI
        bool keep_default_ini = false; // Default.INI stays beside it (or alone without settings_file)
    };
    ProgramFolder();
    explicit ProgramFolder(const Options& options);

    bool ok() const { return ok_; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;
    QString ini_file() const;        // <folder>/KVL_Studio.INI
    QString catalogue_file() const;  // the file named by [SYSTEM_LISTEN] DEV
    QString projects_folder() const; // [PROG_SUB_PATH] Projects, "<App_Path>" expanded

    // Writes one key of KVL_Studio.INI.
    void set_ini(const QString& section, const QString& key, const QString& value) const;
    // Writes a language file into the folder and names it in [LANGUAGE] FILE; returns its path.
    QString write_language_file(const QMap<int, QString>& texts, const QString& name = QStringLiteral("Test.lng"),
                                const QString& code = QStringLiteral("EN")) const;
    // Puts a program of the build into this folder (hard link, else copy), so that
    // it takes this folder as its program folder; returns its path, "" on failure.
    QString install_program(const QString& name) const;

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};

// Starts a program: `name` is a path or a program of the build's program folder.
// The environment gets QT_QPA_PLATFORM=offscreen unless `env` sets it, and a
// single-instance scope of its own (KVL_INSTANCE_SCOPE) unless `env` sets one:
// give two starts the same scope to test the second-instance refusal.
std::unique_ptr<QProcess> start_program(const QString& name, const QStringList& arguments = {},
                                        const QString& working_dir = {},
                                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
// Ends a started program: terminate, then kill after `grace_ms`.
void stop_program(QProcess& process, int grace_ms = 2000);

// One test of this binary (`name`: "Suite.Test") run in a child process with `env`: its exit code
// (-1 when it was stopped at `timeout_ms` or crashed) and its output, error output included.
struct ChildTestRun {
    int exit_code = -1;
    QString output;
    // The test ran and passed (it was not skipped).
    bool passed() const;
};
ChildTestRun run_child_test(const QString& name, const QProcessEnvironment& env, int timeout_ms);

// The virtual server program of the build on a loopback port, with a control
// link folder (XDG_RUNTIME_DIR) of its own.
class TolvaneProcess {
public:
    TolvaneProcess();
    ~TolvaneProcess();
    TolvaneProcess(const TolvaneProcess&) = delete;
    TolvaneProcess& operator=(const TolvaneProcess&) = delete;

    // Starts build/bin/tolvane with arguments and waits for the label that names
    // its port; first_port 0 picks a free port.
    bool start(const QStringList& arguments, quint16 first_port = 0);
    void stop();

    quint16 port() const { return port_; }
    QString label() const { return QString::fromUtf8(out_).trimmed(); }
    QString control_name() const;
    QProcess& process() { return *process_; }
    bool running() const { return process_ && process_->state() == QProcess::Running; }
    QString error_output();

private:
    QTemporaryDir runtime_;
    std::unique_ptr<QProcess> process_;
    QByteArray out_;
    QByteArray err_;
    quint16 port_ = 0;
};

// A pair of connected pseudo terminals (socat), links a() and b() in a temporary folder.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return ok_; }
    QString a() const;
    QString b() const;
    void stop();

private:
    QTemporaryDir dir_;
    QProcess socat_;
    bool ok_ = false;
};

// A block of passive ports that no other server of these tests takes while it is held
// (across processes); low() is 0 when none was free.
class PassiveBlock {
public:
    PassiveBlock();
    ~PassiveBlock();
    PassiveBlock(const PassiveBlock&) = delete;
    PassiveBlock& operator=(const PassiveBlock&) = delete;
    quint16 low() const { return low_; }
    quint16 high() const;

private:
    int fd_ = -1;
    quint16 low_ = 0;
};

// A loopback FTP server (pyftpdlib) serving `root` with write access.
class FtpServer {
public:
    explicit FtpServer(const QString& root = {}, const QString& user = QStringLiteral("kvl"),
                       const QString& password = QStringLiteral("kvl-test"));
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // Names go out and come in byte for byte (the server's default turns a byte that is no
    // UTF-8 into "?"), so a name that is no UTF-8 can be listed and fetched. Before start().
    void set_raw_names(bool on) { raw_names_ = on; }
    // Starts on a free port and waits until it greets, however long a loaded machine takes to
    // start it; a server that ends first (its port was taken) is started again on another port,
    // up to kStartAttempts times. False when none greeted.
    static constexpr int kStartAttempts = 10;
    bool start();
    void stop();
    bool running() const;

    quint16 port() const { return port_; }
    QString root() const { return root_; }
    QString user() const { return user_; }
    QString password() const { return password_; }
    quint16 passive_low() const { return passive_ ? passive_->low() : 0; }
    quint16 passive_high() const { return passive_ ? passive_->high() : 0; }
    // What the server wrote (for failure messages).
    QString log() const;

private:
    std::unique_ptr<QTemporaryDir> own_root_;
    QTemporaryDir log_dir_;
    QString root_, user_, password_;
    quint16 port_ = 0;
    bool raw_names_ = false;
    std::unique_ptr<PassiveBlock> passive_;
    QProcess process_;
};

// Sets (or, with nullptr, unsets) environment variables while it lives.
class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    struct Saved {
        const char* name;
        bool was_set;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};

// While it lives, XDG_RUNTIME_DIR is unset and the shared temporary folder (TMPDIR) is a fresh
// one in which someone else got to runtime-<user> first: another user's folder when this runs
// as root, else a file of that name. Qt then gives no runtime folder.
class TakenRuntimeFolder {
public:
    TakenRuntimeFolder();
    bool valid() const { return valid_; }
    QString shared() const { return shared_.path(); }
    QString folder() const { return folder_; }                // <shared>/runtime-<user>
    bool other_users() const { return other_users_; }         // else a file stands there
    static constexpr unsigned kOtherUser = 65534;

private:
    QTemporaryDir shared_;
    QString folder_;
    bool other_users_ = false;
    bool valid_ = false;
    std::unique_ptr<ScopedEnv> env_;
};

} // namespace kvl::test

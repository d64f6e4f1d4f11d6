/*
 * Builds the surroundings the tests run in: program folders copied from the data folder, child
 * programs, loopback ports and peers, pseudo terminals, an FTP server, and failures or limits on
 * demand. Helpers that hold a process, descriptor, limit or environment variable give it back in
 * their destructors. Polling goes through wait_until, which keeps Qt's events running, so sockets
 * and processes owned by the test make progress meanwhile. Programs are launched by start_program
 * and ended by stop_program, first politely and then by force.
 */
#include "testing/test_support.h"

#include "common/cp1252.h"
#include "common/ini_file.h"
#include "common/program_folders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kvl::test {

#ifndef KVL_TEST_HELPER_DIR
// Without a helper folder of its own, the build's program folder serves for helpers too.
#define KVL_TEST_HELPER_DIR KVL_PROGRAM_DIR
#endif

QString data_source_dir()
{
    return QStringLiteral(KVL_DATA_SOURCE_DIR);
}

QString program_dir()
{
    return QStringLiteral(KVL_PROGRAM_DIR);
}

QString helper_program(const QString& name)
{
    return QDir(QStringLiteral(KVL_TEST_HELPER_DIR)).filePath(name);
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray read_file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Entries are keyed by their path relative to `dir`, so two states compare equal when names,
// contents, link targets and modes agree, even for folders in different places.
QMap<QString, QByteArray> folder_state(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        // The link test comes first because isDir() follows links: a link to a folder is recorded
        // by its target, not as "<dir>".
        QByteArray entry = fi.isSymLink() ? "-> " + QFile::encodeName(fi.symLinkTarget())
                           : fi.isDir()   ? QByteArray("<dir>")
                                          : read_file_bytes(path);
        // A link would report the mode of its target, so it gets none. The number is Qt's flag
        // value in hex: a file of one's own with mode 0644 reads 6644.
        if (!fi.isSymLink())
            entry += " mode " + QByteArray::number(int(fi.permissions()), 16);
        out.insert(QDir(dir).relativeFilePath(path), entry);
    }
    return out;
}

bool write_file_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Bytes may sit in Qt's buffer after write(), so a full disk can show up only in flush().
    return f.write(bytes) == bytes.size() && f.flush();
}

FailingWrites::FailingWrites(qint64 after_bytes, const QString& reason)
{
    // The lambda holds its own copies of the pointers to the counters, so what it records is seen
    // through this object without capturing `this`.
    seam_ = std::make_unique<ScopedAtomicWriteSeam>(
        [after_bytes, reason, failures = failures_, size = partial_size_, into = into_target_](
            QIODevice& out, const QByteArray& data, QString* error) {
            // Leaves a partial file behind: with after_bytes 10 and 25 bytes of data, 10 are
            // written. Shorter data is written whole, and the write is still reported as failed.
            out.write(data.left(after_bytes));
            if (auto* f = qobject_cast<QFileDevice*>(&out)) {
                // Without the flush, fstat would miss bytes still in Qt's buffer.
                f->flush();
                struct stat written = {};
                struct stat target = {};
                // Device and inode tell whether the bytes went into the file that bears the final
                // name. A QSaveFile reports the final name while its handle is a temporary file,
                // so there the answer is false; writing in place gives true.
                if (::fstat(f->handle(), &written) == 0) {
                    *size = qint64(written.st_size);
                    *into = ::stat(QFile::encodeName(f->fileName()).constData(), &target) == 0 &&
                            target.st_ino == written.st_ino && target.st_dev == written.st_dev;
                }
            }
            ++*failures;
            *error = reason;
            return false;
        });
}

namespace {
// A "Name:   123 kB" line of /proc/self/status in bytes; -1 when missing.
qint64 status_bytes(const QByteArray& name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the whole name match. "VmHWM:   123 kB" gives 123 * 1024 = 125952.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}
} // namespace

PeakMemory::PeakMemory()
{
    // Writing 5 here makes the kernel reset the peak (VmHWM) to the present resident size. The
    // start is taken only after that worked, as the peak could otherwise stem from earlier work.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush())
        start_ = status_bytes("VmRSS");
}

qint64 PeakMemory::growth() const
{
    const qint64 peak = status_bytes("VmHWM");
    // -1 says that nothing could be measured, which differs from 0 for no growth.
    return start_ < 0 || peak < 0 ? -1 : qMax<qint64>(0, peak - start_);
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    // An unlimited value turns into -1 here and back into the same rlim_t in the destructor. Only
    // the soft limit is changed: an unprivileged process may raise that again up to the hard
    // limit, but could not raise a lowered hard limit.
    saved_cur_ = qint64(limit.rlim_cur);
    // SIGXFSZ ends the process by default. Once it is ignored, a write beyond the limit fails with
    // EFBIG, which the code under test can handle.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    // Set before setrlimit, so the destructor restores the signal's handling even when the limit
    // was refused; ok_ tells of the limit itself.
    armed_ = true;
    limit.rlim_cur = rlim_t(bytes);
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (!armed_)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(saved_cur_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous_);
}

// The condition is called at least once, even with a timeout of 0, and may be called many times.
bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        // One last look, since the condition may have come true during the events or the sleep
        // just before.
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Repeats a question that may get lost until it is answered, then sends a mark. Where both are
// handled in order, the mark's arrival shows that the repeated questions before it have been dealt
// with and will not disturb what follows.
bool ask_until_answered(const std::function<void()>& ask, const std::function<bool()>& answered,
                        const std::function<void()>& mark, const std::function<bool()>& marked,
                        int timeout_ms, int gap_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    const bool ok = wait_until(
        [&] {
            ask();
            // The gap is cut to the time left: with a timeout of 1000 and a gap of 300, questions
            // go out at about 0, 300, 600 and 900 ms, and the last waits only 100 ms. After the
            // deadline, wait_until's final look can ask once more.
            return wait_until(answered, int(qMin<qint64>(gap_ms, deadline.remainingTime())));
        },
        timeout_ms);
    if (!ok)
        return false;
    mark();
    // The mark gets at least two seconds, even if the questions used up nearly all the time.
    return wait_until(marked, int(qMax<qint64>(deadline.remainingTime(), 2000)));
}

void close_modal(QWidget* w)
{
    // reject() ends a dialog with the Rejected result; a null widget is ignored.
    if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
    else if (w)
        w->close();
}

// The port is released on return, so another process may take it before the caller does;
// FtpServer::start() tries again for that reason. 0 means that no port was found.
quint16 free_tcp_port()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

// The socket is bound but never listens: connections to the port are refused, while the number
// stays reserved for as long as this object lives.
ClosedTcpPort::ClosedTcpPort()
{
    // No SO_REUSEADDR: another socket could share the address with one that has it.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Binding to port 0 lets the kernel choose, and getsockname then reads its choice back. port_
    // is set only when both calls succeed.
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
}

ClosedTcpPort::~ClosedTcpPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}

LoopbackPeer::LoopbackPeer()
{
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            // The newest connection replaces the one before, and what was received starts afresh
            // with it.
            peer_ = s;
            received_.clear();
            pending_line_.clear();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // Late data on a replaced connection must not be mixed into the present one.
                if (s == peer_) on_ready_read();
            });
        }
    });
}

bool LoopbackPeer::listen()
{
    return server_.listen(QHostAddress::LocalHost, 0);
}

void LoopbackPeer::on_ready_read()
{
    const QByteArray chunk = peer_->readAll();
    received_ += chunk;
    if (!reply_) return;
    pending_line_ += chunk;
    qsizetype lf;
    // Chunks need not end where lines do: "AB\nC" answers "AB\n" at once and keeps "C" until its
    // line feed comes. The line is passed on with its line feed, and an empty answer sends
    // nothing.
    while ((lf = pending_line_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_line_.left(lf + 1);
        pending_line_.remove(0, lf + 1);
        const QByteArray answer = reply_(line);
        if (!answer.isEmpty()) peer_->write(answer);
    }
}

bool LoopbackPeer::wait_for(const QByteArray& bytes, int timeout_ms)
{
    // Empty `bytes` waits for anything at all to arrive.
    return wait_until([&] { return bytes.isEmpty() ? !received_.isEmpty() : received_.contains(bytes); }, timeout_ms);
}

namespace {

bool port_free(quint16 port)
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, port);
}

// Each record has 83 bytes: 80 of text, cut or filled with spaces, then a space, CR and LF. A text
// of 5 characters gets 75 spaces of filling.
QByteArray record(const QString& text)
{
    QByteArray r = to_cp1252(text).left(80);
    r.append(QByteArray(80 - r.size(), ' '));
    r.append(" \r\n");
    return r;
}

bool copy_tree(const QString& from, const QString& to)
{
    bool ok = true;
    const QDir src(from);
    // Only files are listed, so a folder without files is not created in the copy.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString rel = src.relativeFilePath(f);
        // The whole relative path is compared, so only the build file at the top is left out.
        if (rel == QLatin1String("CMakeLists.txt"))
            continue;
        const QString target = QDir(to).filePath(rel);
        QDir().mkpath(QFileInfo(target).path());
        // The copy stands before `&& ok`, so one failure does not keep the remaining files from
        // being copied.
        ok = QFile::copy(f, target) && ok;
        // QFile::copy carries the permissions over, and a read-only source would leave a file the
        // tests cannot change.
        QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
    }
    return ok;
}

} // namespace

// Text n lands in record n, and record 1 is the header, so a text under key 1 is not used. The
// file reaches to the larger of `records` and the highest key, with blank records in the gaps: one
// text under 5 with `records` 3 gives 5 records, 415 bytes.
QByteArray language_file_bytes(const QMap<int, QString>& texts, const QString& header, int records)
{
    int last = qMax(1, records);
    if (!texts.isEmpty())
        last = qMax(last, texts.lastKey());
    QByteArray out = record(header);
    for (int n = 2; n <= last; ++n)
        out += record(texts.value(n));
    return out;
}

// ---------------------------------------------------------------- program folder

ProgramFolder::ProgramFolder()
    : ProgramFolder(Options{}) { }

ProgramFolder::ProgramFolder(const Options& options)
{
    if (!dir_.isValid())
        return;
    ok_ = copy_tree(data_source_dir(), dir_.path());
    const QString def = dir_.filePath(QStringLiteral("Default.INI"));
    // The settings file is made from Default.INI: copied when both are wanted, renamed when only
    // the settings are. With neither wanted, Default.INI is removed.
    if (options.settings_file) {
        if (options.keep_default_ini)
            ok_ = QFile::copy(def, ini_file()) && ok_;
        else
            ok_ = QFile::rename(def, ini_file()) && ok_;
    } else if (!options.keep_default_ini) {
        QFile::remove(def);
    }
}

QString ProgramFolder::file(const QString& name) const
{
    return dir_.filePath(name);
}

QString ProgramFolder::ini_file() const
{
    return dir_.filePath(QStringLiteral("KVL_Studio.INI"));
}

QString ProgramFolder::catalogue_file() const
{
    return dir_.filePath(INI_lesen(ini_file(), QStringLiteral("SYSTEM_LISTEN"), QStringLiteral("DEV")).trimmed());
}

QString ProgramFolder::projects_folder() const
{
    return app_path_expand(INI_lesen(ini_file(), QStringLiteral("PROG_SUB_PATH"), QStringLiteral("Projects")).trimmed(),
                           path());
}

void ProgramFolder::set_ini(const QString& section, const QString& key, const QString& value) const
{
    // A failed write marks the running test as failed but does not stop it.
    EXPECT_EQ(INI_schreiben(ini_file(), section, key, value), QStringLiteral("ok")) << section.toStdString() << " "
                                                                                    << key.toStdString();
}

QString ProgramFolder::write_language_file(const QMap<int, QString>& texts, const QString& name,
                                           const QString& code) const
{
    const QString p = file(name);
    // The file is written before the settings name it, so a failure leaves them as they were and
    // returns an empty path.
    if (!write_file_bytes(p, language_file_bytes(texts, QStringLiteral("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=%1").arg(code))))
        return {};
    set_ini(QStringLiteral("LANGUAGE"), QStringLiteral("FILE"), name);
    return p;
}

QString ProgramFolder::install_program(const QString& name) const
{
    const QString source = QDir(program_dir()).filePath(name);
    const QString target = file(QFileInfo(name).fileName());
    // Neither link() nor QFile::copy replaces an existing file.
    QFile::remove(target);
    // A hard link costs no copying, and unlike a symbolic link it makes the program's own path lie
    // in this folder. Linking fails across file systems, and the file is then copied.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
        if (!QFile::copy(source, target))
            return {};
        QFile(target).setPermissions(QFile(source).permissions());
    }
    return target;
}

// ---------------------------------------------------------------- programs

std::unique_ptr<QProcess> start_program(const QString& name, const QStringList& arguments,
                                        const QString& working_dir, const QProcessEnvironment& env)
{
    auto p = std::make_unique<QProcess>();
    const QString program = QFileInfo(name).isAbsolute() ? name : QDir(program_dir()).filePath(name);
    QProcessEnvironment e = env;
    if (!e.contains(QStringLiteral("QT_QPA_PLATFORM")))
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Each start gets a different value, such as "t4711-1" and then "t4711-2". A value already in
    // `env` is kept, so a test can give two programs the same one.
    if (!e.contains(QStringLiteral("KVL_INSTANCE_SCOPE"))) {
        static int started = 0;
        e.insert(QStringLiteral("KVL_INSTANCE_SCOPE"),
                 QStringLiteral("t%1-%2").arg(QCoreApplication::applicationPid()).arg(++started));
    }
    p->setProcessEnvironment(e);
    if (!working_dir.isEmpty())
        p->setWorkingDirectory(working_dir);
    p->start(program, arguments);
    // The outcome is not returned: the pointer is set even if the start failed, and the caller has
    // to look at the process's state.
    p->waitForStarted(5000);
    return p;
}

bool ChildTestRun::passed() const
{
    // The exit code alone is not enough: gtest also ends with 0 when the test was skipped or no
    // test matched the name.
    return exit_code == 0 && output.contains(QStringLiteral("[  PASSED  ] 1 test"))
           && !output.contains(QStringLiteral("[  SKIPPED ]"));
}

ChildTestRun run_child_test(const QString& name, const QProcessEnvironment& env, int timeout_ms)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    QByteArray out;
    const bool ended = wait_until([&] {
        out += p.readAll();
        return p.state() == QProcess::NotRunning;
    }, timeout_ms);
    if (!ended) {
        stop_program(p);
        out += "\n(stopped after " + QByteArray::number(timeout_ms) + " ms)";
    }
    out += p.readAll();
    ChildTestRun run;
    run.output = QString::fromLocal8Bit(out);
    // -1 stands for a run that was stopped at the timeout or ended by a crash.
    run.exit_code = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

// Asks with SIGTERM and, after the grace time, ends the process with SIGKILL. Does nothing if it
// is not running, so repeated calls do no harm.
void stop_program(QProcess& process, int grace_ms)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(grace_ms)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

// ---------------------------------------------------------------- virtual server program

TolvaneProcess::TolvaneProcess()
{
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TolvaneProcess::~TolvaneProcess()
{
    stop();
}

bool TolvaneProcess::start(const QStringList& arguments, quint16 first_port)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVANE_PORT"), QString::number(first_port ? first_port : free_tcp_port()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    process_ = start_program(QStringLiteral("tolvane"), arguments, QString(), env);
    if (!process_)
        return false;
    // The label on standard output names the port in use.
    static const QRegularExpression re(QStringLiteral(R"(\[IP= [^:]+:(\d+)\])"));
    const bool ok = wait_until([&] {
        out_ += process_->readAllStandardOutput();
        const auto m = re.match(QString::fromUtf8(out_));
        if (m.hasMatch())
            port_ = quint16(m.captured(1).toUInt());
        // An ended program also ends the wait, so a failed start does not take the full ten
        // seconds; the port then decides the result.
        return port_ != 0 || process_->state() == QProcess::NotRunning;
    },
                               10000);
    return ok && port_ != 0;
}

void TolvaneProcess::stop()
{
    if (process_ && process_->state() != QProcess::NotRunning)
        stop_program(*process_);
}

QString TolvaneProcess::control_name() const
{
    return QDir(runtime_.path()).filePath(QStringLiteral("KVLDDETalk"));
}

QString TolvaneProcess::error_output()
{
    // Reading empties the process's buffer, so the text is collected and each call returns all of
    // it so far.
    if (process_)
        err_ += process_->readAllStandardError();
    return QString::fromUtf8(err_);
}

// ---------------------------------------------------------------- pseudo terminals

PtyPair::PtyPair()
{
    if (!dir_.isValid())
        return;
    socat_.setProgram(QStringLiteral("socat"));
    // socat joins two pseudo terminals and links them as A and B. Raw mode without echo passes
    // bytes on unchanged.
    socat_.setArguments({QStringLiteral("pty,raw,echo=0,link=%1").arg(a()),
                         QStringLiteral("pty,raw,echo=0,link=%1").arg(b())});
    socat_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    socat_.start();
    if (!socat_.waitForStarted(3000))
        return;
    // A running socat may not have made its links yet, so both are waited for.
    ok_ = wait_until([this] {
        return socat_.state() == QProcess::Running && QFileInfo::exists(a()) && QFileInfo::exists(b());
    },
                     5000);
}

PtyPair::~PtyPair()
{
    stop();
}

QString PtyPair::a() const
{
    return dir_.filePath(QStringLiteral("A"));
}

QString PtyPair::b() const
{
    return dir_.filePath(QStringLiteral("B"));
}

void PtyPair::stop()
{
    stop_program(socat_);
    ok_ = false;
}

// ---------------------------------------------------------------- FTP server

namespace {

// Passive ports come in blocks of 30 from 20000 on, away from the ephemeral range. Each server
// holds its block for itself: pyftpdlib drops the whole session when another server takes the
// port it bound for a data connection before it listens there. A block is held by an abstract
// socket of its number, which the system frees with the process.
constexpr int kPassiveFirst = 20000;
constexpr int kPassiveWidth = 30;
// The last block, 332, covers ports 29960 to 29989, below 32768 where Linux's ephemeral range
// starts by default.
constexpr int kPassiveBlocks = 333;

int hold_passive_block(int block)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray name = "kvl-test-ftp-passive-" + QByteArray::number(block);
    std::memcpy(a.sun_path + 1, name.constData(), size_t(name.size())); // abstract: a leading 0
    // An abstract name is as long as the address says, and trailing zeros would count as part of
    // it. For block 7 the length is 2 + 1 + 22 = 25.
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), len) == 0)
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

PassiveBlock::PassiveBlock()
{
    // A random start keeps servers started together from trying the same blocks in turn. The
    // search wraps round, for example 331, 332, 0, 1, and tries each block at most once.
    const int start = int(QRandomGenerator::global()->bounded(kPassiveBlocks));
    for (int i = 0; i < kPassiveBlocks && fd_ < 0; ++i) {
        const int block = (start + i) % kPassiveBlocks;
        fd_ = hold_passive_block(block);
        if (fd_ >= 0)
            low_ = quint16(kPassiveFirst + block * kPassiveWidth);
    }
}

PassiveBlock::~PassiveBlock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

quint16 PassiveBlock::high() const
{
    // Block 7 runs from 20210 to 20239; without a block both ends are 0.
    return low_ ? quint16(low_ + kPassiveWidth - 1) : 0;
}

FtpServer::FtpServer(const QString& root, const QString& user, const QString& password)
    : root_(root), user_(user), password_(password)
{
    if (root_.isEmpty()) {
        own_root_ = std::make_unique<QTemporaryDir>();
        root_ = own_root_->path();
    }
    // The server's log goes to a file: a full pipe would stall it.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(log_dir_.filePath(QStringLiteral("ftp.log")));
}

FtpServer::~FtpServer()
{
    stop();
}

bool FtpServer::start()
{
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        stop();
        port_ = free_tcp_port();
        // A block no other server of these tests uses; another one if a program outside has its first port.
        passive_ = std::make_unique<PassiveBlock>();
        // A new block is chosen while the previous attempt's is still held, so a retry cannot get
        // the same one again.
        if (port_ == 0 || passive_->low() == 0 || !port_free(passive_->low()))
            continue;
        const QStringList options{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                  QString::number(port_), QStringLiteral("-w"), QStringLiteral("-d"), root_,
                                  QStringLiteral("-u"), user_, QStringLiteral("-P"), password_, QStringLiteral("-r"),
                                  QStringLiteral("%1-%2").arg(passive_->low()).arg(passive_->high())};
        // The same server module, its handler told to keep the bytes of names.
        const QStringList program =
            raw_names_ ? QStringList{QStringLiteral("-c"),
                                     QStringLiteral("import sys, runpy, pyftpdlib.handlers as h; "
                                                    "h.FTPHandler.unicode_errors = 'surrogateescape'; "
                                                    "sys.argv = ['pyftpdlib'] + sys.argv[1:]; "
                                                    "runpy.run_module('pyftpdlib', run_name='__main__')")}
                       : QStringList{QStringLiteral("-m"), QStringLiteral("pyftpdlib")};
        process_.start(QStringLiteral("/usr/bin/python3"), program + options);
        // Fails only if Python itself cannot be started, which another attempt would not cure.
        if (!process_.waitForStarted(-1))
            return false;
        // Up when it greets. While it runs it is still starting (Python starts slowly on a loaded
        // machine): no clock ends that wait. A port taken meanwhile ends the process: try another.
        while (process_.state() == QProcess::Running) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port_);
            if (s.waitForConnected(200)) {
                // 220 is FTP's greeting code. A bare connection would not show that the server is
                // ready to serve.
                if ((s.bytesAvailable() > 0 || s.waitForReadyRead(2000)) && s.readLine().startsWith("220")) {
                    s.write("QUIT\r\n");
                    s.waitForBytesWritten(500);
                    return true;
                }
            } else {
                QThread::msleep(30);
            }
        }
    }
    return false;
}

void FtpServer::stop()
{
    stop_program(process_);
}

bool FtpServer::running() const
{
    return process_.state() == QProcess::Running;
}

QString FtpServer::log() const
{
    // The log outlives the process, but QProcess empties the file at each start, so it holds the
    // last attempt only.
    return QString::fromLocal8Bit(read_file_bytes(log_dir_.filePath(QStringLiteral("ftp.log"))));
}

ScopedEnv::ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars)
{
    for (const auto& [name, value] : vars) {
        // An unset variable and an empty one both read as empty, so whether it was set is kept
        // separately.
        saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
}

ScopedEnv::~ScopedEnv()
{
    // Goes backwards so that a name given twice ends at its first saved value: with A=0 changed to
    // 1 and then 2, the saved values 0 and 1 are restored as 1, then 0.
    for (auto s = saved_.rbegin(); s != saved_.rend(); ++s) {
        if (s->was_set)
            qputenv(s->name, s->value);
        else
            qunsetenv(s->name);
    }
}

TakenRuntimeFolder::TakenRuntimeFolder()
{
    if (!shared_.isValid())
        return;
    const passwd* pw = ::getpwuid(::geteuid());
    // This is the folder Qt falls back to for runtime files when XDG_RUNTIME_DIR is unset:
    // "runtime-" and the user's name in the temporary folder.
    folder_ = QDir(shared_.path()).filePath(QStringLiteral("runtime-") + (pw ? QString::fromLocal8Bit(pw->pw_name) : QString()));
    // Root gives the folder to another user; anyone else puts a plain file where the folder should
    // be. Either way the place is taken.
    other_users_ = ::geteuid() == 0; // only root can hand a folder to another user
    if (other_users_)
        valid_ = QDir().mkdir(folder_) && ::chown(QFile::encodeName(folder_).constData(), kOtherUser, kOtherUser) == 0;
    else
        valid_ = write_file_bytes(folder_, "x");
    const QByteArray tmp = QFile::encodeName(shared_.path());
    env_ = std::make_unique<ScopedEnv>(std::initializer_list<std::pair<const char*, const char*>>{
        {"XDG_RUNTIME_DIR", nullptr}, {"TMPDIR", tmp.constData()}});
    // The set-up counts only if Qt really takes the shared folder as its temporary one.
    valid_ = valid_ && QDir::tempPath() == shared_.path();
}

} // namespace kvl::test

// What arrives on the programs' local sockets: the virtual server's control topic (execute
// strings, one per line, in any pieces) and the single-instance guard's line from another
// instance. Both are checked against the framing rule worked out from the input itself.
#include "fuzz/fuzz_support.h"
#include "platform/single_instance.h"
#include "virtual_server/control_link.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;
using kvl::fuzz::wait_for;

namespace {

// The bytes of the input in pieces, each written in its own event-loop turn.
QList<QByteArray> pieces(Input& in)
{
    QList<QByteArray> out;
    while (!in.empty()) {
        const int len = in.byte();
        QByteArray p = in.take(size_t(len & 127));
        if (len & 128)
            p = p.repeated(64); // now and then a long one
        out.append(p);
    }
    return out;
}

void control_topic(Input& in)
{
    static ControlLinkServer* server = [] {
        auto* s = new ControlLinkServer;
        check(s->listen(QDir(fuzz::scratch_dir()).filePath(QStringLiteral("KVLDDETalk"))));
        return s;
    }();
    QStringList executes;
    const auto conn = QObject::connect(server, &ControlLinkServer::execute, [&](const QString& t) { executes << t; });
    QStringList events;
    const auto ev = QObject::connect(server, &ControlLinkServer::link_event, [&](const QString& t) { events << t; });

    const QList<QByteArray> parts = pieces(in);
    QLocalSocket client;
    client.connectToServer(QDir(fuzz::scratch_dir()).filePath(QStringLiteral("KVLDDETalk")));
    check(client.waitForConnected(2000));
    QByteArray all;
    for (const QByteArray& p : parts) {
        client.write(p);
        client.flush();
        all += p;
        QCoreApplication::processEvents();
    }
    client.disconnectFromServer();
    wait_for([&] { return events.contains(QStringLiteral("DDE-Link close")); });
    QObject::disconnect(conn);
    QObject::disconnect(ev);

    // Every whole line of at most kMaxExecute + 1 bytes before its LF, without its CR LF.
    QStringList expected;
    for (qsizetype start = 0, end = all.indexOf('\n'); end >= 0; start = end + 1, end = all.indexOf('\n', start)) {
        QByteArray line = all.mid(start, end - start);
        if (line.size() > ControlLinkServer::kMaxExecute + 1)
            continue;
        if (line.endsWith('\r'))
            line.chop(1);
        expected << QString::fromUtf8(line);
    }
    check(executes == expected);
    for (const QString& e : executes)
        parse_control_command(e);
}

void instance_line(Input& in)
{
    static const QString program = QStringLiteral("kvl-fuzz-%1").arg(QCoreApplication::applicationPid());
    // An object, not a leaked pointer: its socket file goes when the process ends.
    static SingleInstance instance(program);
    static const bool held = instance.acquire() && instance.held();
    check(held);
    SingleInstance* owner = &instance;
    int raises = 0, seconds = 0;
    const auto r = QObject::connect(owner, &SingleInstance::raise_requested, [&] { ++raises; });
    const auto s = QObject::connect(owner, &SingleInstance::second_start, [&] { ++seconds; });

    const QList<QByteArray> parts = pieces(in);
    QByteArray all;
    for (const QByteArray& p : parts)
        all += p;
    QLocalSocket client;
    client.connectToServer(SingleInstance::socket_name(program));
    check(client.waitForConnected(2000));
    for (const QByteArray& p : parts) {
        if (client.state() != QLocalSocket::ConnectedState)
            break;
        client.write(p);
        client.flush();
        QCoreApplication::processEvents();
    }
    const qsizetype end = all.left(SingleInstance::kMaxLine).indexOf('\n');
    if (end >= 0 || all.size() >= SingleInstance::kMaxLine) {
        // A line, or one too long: the owner closes the connection.
        wait_for([&] { return client.state() == QLocalSocket::UnconnectedState && raises + seconds == (end >= 0 ? 1 : 0); });
        if (end >= 0)
            check(raises == (all.left(end + 1).trimmed() == "raise" ? 1 : 0));
    } else {
        client.disconnectFromServer();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    check(raises + seconds <= 1);
    QObject::disconnect(r);
    QObject::disconnect(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    static const bool scoped = [] {
        qputenv("KVL_INSTANCE_SCOPE", "fuzz");
        return true;
    }();
    (void)scoped;
    Input in(data, size);
    if (in.byte() % 2 == 0)
        control_topic(in);
    else
        instance_line(in);
    return 0;
}

// What a peer sends, through real sockets into the read paths in front of the parsers: the
// studio's device link and the designer's link on TCP (the socket's data event) and on a serial
// line (a pseudo terminal, read by the receive tick), and the virtual server's TCP transport
// with its line guard and interpreter. The first byte picks the reader and its mode; then the
// pieces as the peer writes them: a length byte (bit 7: the piece repeated past the readers'
// caps), the bytes, and a byte of receive ticks to run after it. Every byte sent is read once,
// in order, and the buffers stay within their bounds.
#include "common/ini_file.h"
#include "common/settings_records.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/server_fixture.h"
#include "designer/link/designer_link.h"
#include "studio/link/device_link.h"
#include "virtual_server/server_program.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;
using kvl::fuzz::wait_for;

namespace {

// The peer's end of a TCP link: the one connection a link opens to this listener.
struct TcpPeer {
    QTcpServer server;
    QTcpSocket* socket = nullptr;

    TcpPeer() { check(server.listen(QHostAddress::LocalHost)); }
    void accept()
    {
        wait_for([&] { return server.hasPendingConnections(); });
        socket = server.nextPendingConnection();
        check(socket != nullptr);
        // Each piece goes at once: a small piece written while the link had not yet acknowledged
        // the one before waited for its delayed acknowledgement (tens of milliseconds).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    void write(const QByteArray& bytes)
    {
        check(socket->write(bytes) == bytes.size());
        socket->flush();
    }
};

// The controller's end of a pseudo terminal; the link opens its other end as COM1.
struct PtyPeer {
    int master = -1;
    QByteArray pending;

    explicit PtyPeer(const QString& ini)
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        check(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        check(::fcntl(master, F_SETFL, O_NONBLOCK) == 0);
        check(INI_schreiben(ini, QStringLiteral("Schnittstelle"), QStringLiteral("COM1_Device"),
                            QString::fromLocal8Bit(::ptsname(master))) == QLatin1String("ok"));
    }
    // Writes what the terminal takes now; the rest waits for the next call.
    void push()
    {
        while (!pending.isEmpty()) {
            const ssize_t n = ::write(master, pending.constData(), size_t(pending.size()));
            if (n <= 0) {
                check(n < 0 && (errno == EAGAIN || errno == EINTR));
                return;
            }
            pending.remove(0, n);
        }
    }
    // Whatever the link sent is dropped.
    void drain()
    {
        char buf[4096];
        while (::read(master, buf, sizeof buf) > 0) { }
    }
};

Schnittstellen_Parameter serial_params()
{
    Schnittstellen_Parameter p;
    p.Comport = QStringLiteral("1");
    p.Baud = QStringLiteral("115200");
    p.DataBit = QStringLiteral("8");
    p.StopBit = QStringLiteral("1");
    p.Parity = QStringLiteral("N");
    p.Selektion = 1;
    return p;
}

Schnittstellen_Parameter tcp_params(const TcpPeer& peer)
{
    Schnittstellen_Parameter p;
    p.IP_Addr = QStringLiteral("127.0.0.1");
    p.TCP_Port = peer.server.serverPort();
    p.Selektion = 2;
    return p;
}

QString ini_path(const char* name)
{
    return QDir(fuzz::scratch_dir()).filePath(QString::fromLatin1(name));
}

// A piece of the peer's bytes: up to 127 of the input, or (bit 7) those repeated past `cap`.
QByteArray next_piece(Input& in, qsizetype cap)
{
    const uint8_t head = in.byte();
    QByteArray piece = in.take(head & 0x7F);
    if ((head & 0x80) && !piece.isEmpty())
        piece = piece.repeated(1 + cap / piece.size());
    return piece;
}

// --- the studio's device link ---

struct StudioLink {
    Schnittstellen_Parameter params;
    std::unique_ptr<TcpPeer> tcp;
    std::unique_ptr<PtyPeer> pty;
    std::unique_ptr<DeviceLink> link;
    QByteArray echoed;

    explicit StudioLink(bool serial)
    {
        const QString ini = ini_path(serial ? "studio_serial.INI" : "studio_tcp.INI");
        if (serial) {
            pty = std::make_unique<PtyPeer>(ini);
            params = serial_params();
        } else {
            tcp = std::make_unique<TcpPeer>();
            params = tcp_params(*tcp);
        }
        link = std::make_unique<DeviceLink>(params, ini);
        link->set_timers_running(false);
        QObject::connect(link.get(), &DeviceLink::terminal_echo, [this](const QByteArray& c) { echoed += c; });
        link->Verbindung_herstellen();
        if (serial) {
            check(link->serial_open());
        } else {
            tcp->accept();
            wait_for([&] { return link->tcp_state() == TcpState::Connected; });
        }
    }
};

void studio_link(Input& in, bool serial, uint8_t mode)
{
    static StudioLink s_tcp(false), s_serial(true);
    StudioLink& s = serial ? s_serial : s_tcp;
    DeviceLink& link = *s.link;
    link.set_response_editor_open(mode & 1);
    link.set_IR_Lernstatus(0); // every chunk is echoed: the echo counts what was read
    // Leftovers of the input before must not change the outcome of this one.
    link.distribute_chunk(QByteArray("\n"));
    link.clear_Empfang_Antwort();
    link.clear_Empfang_Letzter();
    s.echoed.clear();

    QByteArray sent;
    while (!in.empty()) {
        const QByteArray piece = next_piece(in, DeviceLink::kCollectorCap);
        const int ticks = in.byte() & 3;
        sent += piece;
        if (serial) {
            s.pty->pending += piece;
            // The serial link reads on its receive tick, the bytes that arrived by then.
            wait_for([&] {
                s.pty->push();
                QCoreApplication::processEvents();
                link.receive_tick();
                return s.pty->pending.isEmpty() && s.echoed.size() >= sent.size();
            });
            for (int i = 0; i < ticks; ++i)
                link.receive_tick();
        } else {
            s.tcp->write(piece);
            wait_for([&] { return s.echoed.size() >= sent.size(); });
        }
        check(link.Empfang_Zeilenpuffer().size() <= DeviceLink::kCollectorCap);
        check(link.Empfang_Antwort().size() <= DeviceLink::kCollectorCap);
    }
    check(s.echoed == sent);
}

// --- the designer's link ---

struct PanelLink {
    Schnittstellen_Parameter params;
    std::unique_ptr<TcpPeer> tcp;
    std::unique_ptr<PtyPeer> pty;
    std::unique_ptr<DesignerLink> link;
    QByteArray chunks;
    QList<QByteArray> lines;

    explicit PanelLink(bool serial)
    {
        const QString ini = ini_path(serial ? "panel_serial.INI" : "panel_tcp.INI");
        if (serial) {
            pty = std::make_unique<PtyPeer>(ini);
            params = serial_params();
        } else {
            tcp = std::make_unique<TcpPeer>();
            params = tcp_params(*tcp);
        }
        link = std::make_unique<DesignerLink>(params, ini);
        link->set_timers_running(false);
        QObject::connect(link.get(), &DesignerLink::chunk_received, [this](const QByteArray& c) { chunks += c; });
        link->set_line_handler([this](const QByteArray& line) { lines.append(line); });
        link->Verbindung_herstellen();
        if (serial) {
            check(link->serial_open());
        } else {
            tcp->accept();
            wait_for([&] { return link->tcp_state() == TcpState::Connected; });
        }
    }
};

void panel_link(Input& in, bool serial)
{
    static PanelLink s_tcp(false), s_serial(true);
    PanelLink& s = serial ? s_serial : s_tcp;
    DesignerLink& link = *s.link;
    // Nothing of the input before: the unfinished line ended, the queue emptied.
    link.take_chunk(QByteArray("\n"));
    while (!link.receive_queue().empty())
        link.RX_Zeile_verarbeiten();
    s.chunks.clear();
    s.lines.clear();
    link.clear_transmit_queue();
    link.clear_Direktkommando();
    // The sending side: what the link says it sent, and what reached the peer.
    QByteArray went, arrived;
    const auto conn = QObject::connect(&link, &DesignerLink::line_sent, [&](const QByteArray& line) { went += line; });

    QByteArray sent;
    while (!in.empty()) {
        const QByteArray piece = next_piece(in, DesignerLink::kQueueBytes);
        const uint8_t how = in.byte();
        const int ticks = how & 3;
        // Bit 2: the piece also goes out, queued as lines or (bit 3) as the direct command,
        // and the transmit tick runs; a text that does not fit queues nothing.
        if (how & 4) {
            const qsizetype before = link.transmit_queue().size_bytes();
            if (how & 8)
                link.send_line(piece);
            else if (!link.TX_Puffer_schreiben(QString::fromLatin1(piece)))
                check(link.transmit_queue().size_bytes() == before);
            check(link.transmit_queue().size_bytes() <= DesignerLink::kQueueBytes);
            for (int i = 0; i <= ticks; ++i)
                link.transmit_tick();
        }
        sent += piece;
        if (serial) {
            s.pty->pending += piece;
            wait_for([&] {
                s.pty->push();
                QCoreApplication::processEvents();
                link.receive_tick();
                return s.pty->pending.isEmpty() && s.chunks.size() >= sent.size();
            });
        } else {
            s.tcp->write(piece);
            wait_for([&] { return s.chunks.size() >= sent.size(); });
        }
        for (int i = 0; i < ticks; ++i)
            link.receive_tick();
        check(link.framer().rest().size() <= DesignerLink::kQueueBytes);
        check(link.receive_queue().size_bytes() <= DesignerLink::kQueueBytes);
    }
    check(s.chunks == sent);
    // A handled line keeps its end ("~" becomes CR LF) and fits the queue.
    for (const QByteArray& line : s.lines)
        check(line.endsWith('\n') && line.size() <= DesignerLink::kQueueBytes);
    // What the link sent reached the peer as it was, nothing more (the terminal's end drops it).
    QObject::disconnect(conn);
    if (serial) {
        s.pty->drain();
    } else {
        wait_for([&] {
            arrived += s.tcp->socket->readAll();
            return arrived.size() >= went.size();
        });
        check(arrived == went);
    }
}

// --- the virtual server's TCP side ---

void server_transport(Input& in)
{
    static ServerProgram* program = [] {
        auto* p = new ServerProgram; // not started: no timers; its transport listens on its own
        check(p->transport().listen(0));
        p->state().Server_Projekt_Pfad = QFileInfo(fuzz::server_project_path()).path();
        return p;
    }();
    CommandInterpreter& interp = program->interpreter();
    check(interp.Server_Projekt_laden(fuzz::server_project_path()));
    QByteArray received;
    const auto conn = QObject::connect(&program->transport(), &TcpTransport::received,
                                       [&](const QByteArray& d) { received += d; });

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, program->transport().port());
    wait_for([&] { return program->transport().client_connected(); });
    QByteArray sent;
    while (!in.empty()) {
        const QByteArray piece = next_piece(in, 2 * CommandInterpreter::kMaxLineLength);
        const int ticks = in.byte() & 3;
        sent += piece;
        check(client.write(piece) == piece.size());
        client.flush();
        wait_for([&] { return received.size() >= sent.size(); });
        for (int i = 0; i < ticks; ++i) {
            program->receive_tick();
            program->transport().send_next_line();
        }
        check(interp.receive_queue_count() * 3 <= CommandInterpreter::kReceiveQueueBytes);
        client.readAll();
    }
    check(received == sent);
    while (!interp.receive_queue_empty())
        program->receive_tick();
    check(program->protocol().count() <= ProtocolList::kMaxLines);
    client.disconnectFromHost();
    wait_for([&] { return !program->transport().client_connected(); });
    program->transport().clear_transmit();
    QObject::disconnect(conn);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    const uint8_t mode = in.byte();
    switch (mode % 5) {
    case 0: studio_link(in, false, mode / 5); break;
    case 1: studio_link(in, true, mode / 5); break;
    case 2: panel_link(in, false); break;
    case 3: panel_link(in, true); break;
    case 4: server_transport(in); break;
    }
    return 0;
}

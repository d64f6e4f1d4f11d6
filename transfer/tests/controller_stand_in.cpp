#include "transfer/tests/controller_stand_in.h"

#include "common/ini_file.h"
#include "testing/test_support.h"

namespace kvl::test {

ControllerStandIn::ControllerStandIn()
{
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        QTcpSocket* s = server_.nextPendingConnection();
        if (!s)
            return;
        if (client_) {
            s->abort();
            s->deleteLater();
            return;
        }
        client_ = s;
        QObject::connect(client_, &QTcpSocket::readyRead, this, [this] { take(client_->readAll()); });
    });
}

ControllerStandIn::~ControllerStandIn()
{
    if (client_)
        client_->abort();
    if (serial_)
        serial_->close();
}

bool ControllerStandIn::listen_tcp()
{
    // Port 0 lets the system pick a free port, so port() is meaningful only after this has
    // succeeded.
    return server_.listen(QHostAddress::LocalHost, 0);
}

quint16 ControllerStandIn::port() const
{
    return server_.serverPort();
}

bool ControllerStandIn::open_serial(const QString& path)
{
    serial_ = std::make_unique<QSerialPort>();
    serial_->setPortName(path);
    if (!serial_->open(QIODevice::ReadWrite))
        return false;
    QObject::connect(serial_.get(), &QSerialPort::readyRead, this, [this] { take(serial_->readAll()); });
    return true;
}

QList<QByteArray> ControllerStandIn::lines_starting(const QByteArray& prefix) const
{
    QList<QByteArray> out;
    for (const QByteArray& l : lines_)
        if (l.startsWith(prefix))
            out << l;
    return out;
}

void ControllerStandIn::take(const QByteArray& bytes)
{
    // A read may end in the middle of a line, so the rest waits in pending_. "HAL" followed by
    // "LO\r\nGET" yields the line HALLO and keeps "GET".
    pending_ += bytes;
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        lines_ << line;
        if (responder_) {
            const QByteArray reply = responder_(line);
            if (!reply.isEmpty())
                write(reply);
        }
    }
}

void ControllerStandIn::write(const QByteArray& bytes)
{
    // Counted even when neither end is open, because settle() waits for the link to have received
    // exactly this many bytes.
    written_ += bytes.size();
    if (client_)
        client_->write(bytes);
    else if (serial_)
        serial_->write(bytes);
}

LinkRig::LinkRig(Kind kind)
{
    // An early return leaves ok_ false and link_ null, so ok() has to be checked before link() is
    // used.
    if (!dir_.isValid())
        return;
    params_.Comport = QStringLiteral("1");
    params_.Baud = QStringLiteral("9600");
    params_.DataBit = QStringLiteral("8");
    params_.StopBit = QStringLiteral("1");
    params_.Parity = QStringLiteral("N");
    params_.IP_Addr = QStringLiteral("127.0.0.1");
    link_ = std::make_unique<DeviceLink>(params_, ini_file());
    QObject::connect(link_.get(), &DeviceLink::line_sent, [this](const QByteArray& l) { sent_ << l; });
    QObject::connect(link_.get(), &DeviceLink::terminal_echo,
                     [this](const QByteArray& chunk) { received_ += chunk.size(); });
    pump_.setInterval(10);
    QObject::connect(&pump_, &QTimer::timeout, [this] {
        link_->send_tick();
        link_->receive_tick();
    });
    pump_.start();
    if (kind == Kind::Tcp) {
        if (!far_.listen_tcp())
            return;
        // The port is known only after listening, so it is filled in between listen_tcp() and the
        // connect.
        params_.TCP_Port = far_.port();
        params_.Selektion = 2;
        link_->Verbindung_herstellen();
        ok_ = wait_until([this] { return link_->tcp_state() == TcpState::Connected; });
    } else {
        pty_ = std::make_unique<PtyPair>();
        if (!pty_->ok() || !far_.open_serial(pty_->b()))
            return;
        INI_schreiben(ini_file(), QStringLiteral("Schnittstelle"), QStringLiteral("COM1_Device"), pty_->a());
        // The link is opened by whoever uses it (the assistant switches to serial itself).
        params_.Selektion = 2;
        ok_ = true;
    }
}

bool LinkRig::settle(int timeout_ms)
{
    return wait_until(
        [this] {
            // An empty line in sent_ would have no partner in lines(), which leaves empty lines
            // out, and the wait would then run to its timeout.
            return link_->pending_line().isEmpty() && far_.lines().size() == sent_.size() &&
                   received_ == far_.bytes_written();
        },
        timeout_ms);
}

bool LinkRig::tick_until(MaintenanceSteps& m, const std::function<bool()>& done, int max_ticks)
{
    // `done` is tested before each tick and once more after the last, so a condition that already
    // holds costs no tick.
    for (int i = 0; i < max_ticks; ++i) {
        if (done())
            return true;
        if (!settle())
            return false;
        m.tick();
    }
    return done();
}

QList<int> append_hex_lengths(const QList<QByteArray>& lines)
{
    QList<int> out;
    // The digits run from behind " !" to the end of the line: with " !" at index 40 in a line of
    // 242 characters, 242 - 40 - 2 = 200 digits, which is 100 bytes.
    for (const QByteArray& l : lines)
        if (l.startsWith("FTP_APPEND"))
            out << int(l.size() - l.indexOf(" !") - 2);
    return out;
}

} // namespace kvl::test

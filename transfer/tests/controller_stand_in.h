#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/settings_records.h"
#include "studio/link/device_link.h"
#include "testing/test_support.h"
#include "transfer/link_exchange.h"

namespace kvl::test {

// A controller at the far end of the device link: takes the lines the studio sends
// (split at CR LF), keeps them in order and answers each through a responder.
class ControllerStandIn : public QObject {
public:
    // The reply to one line (without CR LF); empty = silent.
    using Responder = std::function<QByteArray(const QByteArray& line)>;

    ControllerStandIn();
    ~ControllerStandIn() override;

    // Listens on a free loopback port for one client.
    bool listen_tcp();
    quint16 port() const;
    // Opens the far end of a pseudo-terminal pair.
    bool open_serial(const QString& path);

    void set_responder(Responder r) { responder_ = std::move(r); }
    // The lines received so far (empty lines left out).
    const QList<QByteArray>& lines() const { return lines_; }
    QList<QByteArray> lines_starting(const QByteArray& prefix) const;
    qint64 bytes_written() const { return written_; }

private:
    void take(const QByteArray& bytes);
    void write(const QByteArray& bytes);

    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
    std::unique_ptr<QSerialPort> serial_;
    QByteArray pending_;
    QList<QByteArray> lines_;
    Responder responder_;
    qint64 written_ = 0;
};

// A device link with a stand-in at its far end, over TCP or a pty pair. The link's send and
// receive ticks are also run every 10 ms, so a test does not wait 150 ms for every line.
class LinkRig {
public:
    enum class Kind { Tcp,
                      Serial };
    explicit LinkRig(Kind kind);

    bool ok() const { return ok_; }
    DeviceLink& link() { return *link_; }
    ControllerStandIn& far() { return far_; }
    Schnittstellen_Parameter& params() { return params_; }
    QString ini_file() const { return dir_.filePath(QStringLiteral("KVL_Studio.INI")); }
    // Every line the link wrote, in order.
    const QList<QByteArray>& sent() const { return sent_; }

    // Waits until the link has sent its line, the stand-in has taken every line and the link
    // has received every reply.
    bool settle(int timeout_ms = 5000);
    // Ticks the machine (waiting for the link to settle before each tick) until `done` holds;
    // false after max_ticks.
    bool tick_until(MaintenanceSteps& m, const std::function<bool()>& done, int max_ticks = 200);

private:
    QTemporaryDir dir_;
    std::unique_ptr<PtyPair> pty_;
    QTimer pump_;
    Schnittstellen_Parameter params_;
    ControllerStandIn far_;
    std::unique_ptr<DeviceLink> link_;
    QList<QByteArray> sent_;
    qint64 received_ = 0;
    bool ok_ = false;
};

// The hex digits of each FTP_APPEND line, in order.
QList<int> append_hex_lengths(const QList<QByteArray>& lines);

} // namespace kvl::test

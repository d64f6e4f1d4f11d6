#pragma once
#include <QAbstractSocket>
#include <QString>
#include <QStringList>

#include "common/settings_records.h"

class QSerialPort;

namespace kvl {

// What the studio's and the designer's device links share to open a serial port or a TCP socket.

// Socket states as the links report them (0 closed .. 9 error).
enum class TcpState : int {
    Closed = 0,
    Open = 1,
    Listening = 2,
    ConnectionPending = 3,
    ResolvingHost = 4,
    HostResolved = 5,
    Connecting = 6,
    Connected = 7,
    Closing = 8, // the peer closed the connection
    Error = 9,
};

// The link indicators: red (&HFF) while down, green (&HFF00) while up.
enum class LedState { Red,
                      Green };

// A TCP connect that has not completed after this long is given up (reported as 10060).
inline constexpr int kLinkConnectTimeoutMs = 10000;

// COM port n -> device path: INI key COM<n>_Device of [Schnittstelle], default /dev/ttyS<n-1>.
QString com_device_path(const QString& ini_file, int n);

// Winsock-style numbers for the socket errors a link reports.
int socket_error_number(QAbstractSocket::SocketError e);

enum class SerialOpenError { None,
                             Unavailable,    // the device is missing or cannot be opened
                             InvalidSetting, // values no serial port can take
                             Other };

// Opens `port` for COM<Comport> with the line settings of `p` and writes CR LF. Settings the
// device refuses (a pty refuses parity and RTS) are added to `warnings`, not failures.
SerialOpenError open_serial_port(QSerialPort& port, const Schnittstellen_Parameter& p, const QString& ini_file,
                                 QString* detail, QStringList* warnings);

// "COM n  baud/data/parity/stop" (the connection text of an open serial link).
QString serial_connection_text(const Schnittstellen_Parameter& p);

} // namespace kvl

/*
 * Turns the text fields of a settings record into an open serial port, and Qt's socket errors into
 * the numbers the links show. open_serial_port() checks every line setting before it touches the
 * device, finds the path with com_device_path(), opens the port and only then applies the
 * settings. What it returns steers the caller: Unavailable makes LinkConnection try again, the
 * other failures do not. The caller owns the port and keeps the warnings.
 */
#include "common/link_transport.h"

#include <QSerialPort>

#include "common/ini_file.h"
#include "common/text_utils.h"
#include "common/vb_number.h"

namespace kvl {

// An entry of blanks counts as missing: COM3 without a usable COM3_Device gives /dev/ttyS2. `n`
// must be at least 1, which open_serial_port() checks first.
QString com_device_path(const QString& ini_file, int n)
{
    const QString key = QStringLiteral("COM%1_Device").arg(n);
    const QString v = trim_blanks(INI_lesen(ini_file, QStringLiteral("Schnittstelle"), key));
    if (!v.isEmpty())
        return v;
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

// LinkConnection compares with 10060 and 10061 to choose its message, so these two must stay as
// they are.
int socket_error_number(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10054;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::NetworkError: return 10051;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    // Keeps unlisted errors distinct: DatagramTooLargeError (6) gives 10006, UnknownSocketError
    // (-1) gives 9999.
    default: return 10000 + int(e);
    }
}

SerialOpenError open_serial_port(QSerialPort& port, const Schnittstellen_Parameter& p, const QString& ini_file,
                                 QString* detail, QStringList* warnings)
{
    if (port.isOpen())
        port.close();

    const int n = int(Val(p.Comport));
    const QString baud = trim_blanks(p.Baud);
    const QString parity = trim_blanks(p.Parity).toUpper();
    const QString data = trim_blanks(p.DataBit);
    const QString stop = trim_blanks(p.StopBit);

    bool baud_ok = false;
    const qint32 baud_rate = baud.toInt(&baud_ok);
    static const QStringList parities = {"N", "E", "O", "M", "S"};
    static const QStringList datas = {"5", "6", "7", "8"};
    static const QStringList stops = {"1", "1.5", "2"};
    // The texts must match the lists exactly: parity "e" passes because it was upper-cased, stop
    // bits "1,5" with a comma do not.
    if (n < 1 || !baud_ok || baud_rate <= 0 || !parities.contains(parity) || !datas.contains(data) ||
        !stops.contains(stop)) {
        *detail = QStringLiteral("invalid setting");
        return SerialOpenError::InvalidSetting;
    }

    port.setPortName(com_device_path(ini_file, n));
    if (!port.open(QIODevice::ReadWrite)) {
        // Read before clearError() resets it.
        const auto e = port.error();
        *detail = port.errorString();
        port.clearError();
        if (e == QSerialPort::DeviceNotFoundError || e == QSerialPort::PermissionError || e == QSerialPort::OpenError)
            return SerialOpenError::Unavailable;
        return SerialOpenError::Other;
    }

    // Clearing the error after each refusal keeps it from being taken for that of a later step.
    // `warnings` may be null, `detail` may not.
    auto check = [&](bool ok, const QString& what) {
        if (!ok) {
            if (warnings)
                *warnings << what + QStringLiteral(": ") + port.errorString();
            port.clearError();
        }
    };
    check(port.setBaudRate(baud_rate), QStringLiteral("baud rate"));
    QSerialPort::Parity par = QSerialPort::NoParity;
    if (parity == QLatin1String("E"))
        par = QSerialPort::EvenParity;
    else if (parity == QLatin1String("O"))
        par = QSerialPort::OddParity;
    else if (parity == QLatin1String("M"))
        par = QSerialPort::MarkParity;
    else if (parity == QLatin1String("S"))
        par = QSerialPort::SpaceParity;
    check(port.setParity(par), QStringLiteral("parity"));
    // The cast works because the enum's values are the bit counts 5 to 8.
    check(port.setDataBits(QSerialPort::DataBits(data.toInt())), QStringLiteral("data bits"));
    // Not cast like the data bits: in Qt's enum one and a half stop bits have the value 3.
    QSerialPort::StopBits sb = QSerialPort::OneStop;
    if (stop == QLatin1String("1.5"))
        sb = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        sb = QSerialPort::TwoStop;
    check(port.setStopBits(sb), QStringLiteral("stop bits"));
    switch (p.Handshake) {
    case 0:
        check(port.setFlowControl(QSerialPort::NoFlowControl), QStringLiteral("handshake"));
        check(port.setRequestToSend(false), QStringLiteral("RTS"));
        break;
    case 1:
        check(port.setFlowControl(QSerialPort::SoftwareControl), QStringLiteral("handshake"));
        check(port.setRequestToSend(false), QStringLiteral("RTS"));
        break;
    case 2:
    case 3: // RTS/CTS (with XON/XOFF: the port takes one kind only)
        // RTS is not set here, because under hardware control the driver drives that line and Qt
        // refuses the call.
        check(port.setFlowControl(QSerialPort::HardwareControl), QStringLiteral("handshake"));
        break;
    // Any other value leaves the port's flow control untouched.
    default:
        break;
    }
    // A failure here is only a warning; the port still counts as open.
    if (port.write("\r\n") < 0) {
        if (warnings)
            *warnings << QStringLiteral("write: ") + port.errorString();
        port.clearError();
    }
    return SerialOpenError::None;
}

// Shows the fields as stored, so a parity of "n" stays lower case: "COM 1  9600/8/n/1".
QString serial_connection_text(const Schnittstellen_Parameter& p)
{
    return QStringLiteral("COM ") + trim_blanks(p.Comport) + QStringLiteral("  ") + trim_blanks(p.Baud) + '/' +
           trim_blanks(p.DataBit) + '/' + trim_blanks(p.Parity) + '/' + trim_blanks(p.StopBit);
}

} // namespace kvl

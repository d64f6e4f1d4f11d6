/*
 * Carries the device-link settings between one INI section and their struct. Reading trims each
 * text and fits it to its fixed width; writing trims it again, so padding stays out of the file.
 * Numbers the file does not give in a usable form fall back on the struct's initial values.
 */
#include "common/settings_records.h"

#include "common/ini_file.h"
#include "common/text_utils.h"
#include "common/vb_number.h"

namespace kvl {

namespace {
const QString kSection = QStringLiteral("Schnittstelle");
}

Schnittstellen_Parameter read_link_settings(const QString& ini_file)
{
    const auto field = [&](const char* key, int width) {
        return fixed_width(trim_blanks(INI_lesen(ini_file, kSection, QLatin1String(key))), width);
    };
    Schnittstellen_Parameter p;
    p.Comport = field("Comport", 1);
    p.Baud = field("Baud", 6);
    p.DataBit = field("DataBit", 1);
    p.StopBit = field("StopBit", 3);
    p.Parity = field("Parity", 1);
    p.Handshake = ini_read_int16(ini_file, kSection, QStringLiteral("Handshake"), p.Handshake);
    p.IP_Addr = field("IP_Addr", 15);
    // Not read by the 16-bit rule, as a port such as 50000 exceeds a qint16. A value like 70000 is
    // dropped and TCP_Port stays 0.
    const auto port = to_int32(ini_read_double(ini_file, kSection, QStringLiteral("TCP_Port")));
    if (port && *port >= 0 && *port <= 65535) p.TCP_Port = *port;
    p.Selektion = ini_read_int16(ini_file, kSection, QStringLiteral("Selektion"), p.Selektion);
    return p;
}

WriteResult write_link_settings(const QString& ini_file, const Schnittstellen_Parameter& p, LinkSettingsKeys keys)
{
    QList<std::pair<QString, QString>> values{
        {QStringLiteral("Comport"), trim_blanks(p.Comport)},
        {QStringLiteral("Baud"), trim_blanks(p.Baud)},
        {QStringLiteral("DataBit"), trim_blanks(p.DataBit)},
        {QStringLiteral("StopBit"), trim_blanks(p.StopBit)},
        {QStringLiteral("Parity"), trim_blanks(p.Parity)},
        {QStringLiteral("Handshake"), number_text(p.Handshake)},
        {QStringLiteral("IP_Addr"), trim_blanks(p.IP_Addr)},
    };
    // Left out of the list, the key is not part of the write at all, rather than written as 0.
    if (keys == LinkSettingsKeys::All) values.append({QStringLiteral("TCP_Port"), number_text(p.TCP_Port)});
    values.append({QStringLiteral("Selektion"), number_text(p.Selektion)});
    return ini_write_keys(ini_file, kSection, values);
}

} // namespace kvl

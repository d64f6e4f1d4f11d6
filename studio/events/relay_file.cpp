/*
 * Reads and writes relay names as a port file, one header record followed by one row per relay.
 * Reading returns exactly the requested number of names whatever the file holds, with kind telling
 * where they came from. Writing builds the full content in memory before handing it over in one
 * call.
 */
#include "studio/events/relay_file.h"

#include "common/records.h"
#include "common/text_utils.h"

#include <QFileInfo>

namespace kvl {

QString default_relay_name(int k)
{
    return QStringLiteral("Relais ") + QString::number(k);
}

RelayNames read_relay_names(const QString& path, int n)
{
    RelayNames out;
    const int count = qMax(n, 0);
    if (!QFileInfo(path).isFile()) {
        for (int k = 1; k <= count; ++k)
            out.names << default_relay_name(k);
        return out;
    }
    const QList<QByteArray> records = read_all_records(path, kPortRecordSize);
    if (records.isEmpty() || RSC_Header::read(records.first()).port.Kennung != kRelTag) {
        out.kind = RelayFileKind::Foreign;
        for (int k = 1; k <= count; ++k)
            out.names << default_relay_name(k);
        return out;
    }
    out.kind = RelayFileKind::Relay;
    for (int k = 1; k <= count; ++k) {
        QString name;
        // Index 0 is the header, so relay k sits at index k; with three records, relays 1 and 2
        // get names and relay 3 stays empty.
        if (k < records.size())
            name = trim_blanks(Port_Zeile::read(records.at(k)).name().remove(QChar(0)));
        out.names << name;
    }
    return out;
}

RSC_Header relay_header(int n)
{
    RSC_Header h;
    h.port.Hersteller = kRelayMaker;
    // Bounded because the count field has only 16 bits.
    h.port.Datensatzanzahl = qint16(qBound(0, n, 32767));
    h.port.Kennung = kRelTag;
    h.Schnittstellencode = QByteArray(10, ' ');
    return h;
}

Port_Zeile relay_row(const QString& name)
{
    Port_Zeile z = Port_Zeile::filled(name, QByteArray());
    z.Index_Gruppe = ' ';
    z.Menge_Nr = ' ';
    return z;
}

WriteResult write_relay_names(const QString& path, const QStringList& names, bool keep_tail)
{
    QByteArray bytes = relay_header(int(names.size())).write();
    for (const QString& name : names)
        bytes.append(relay_row(name).write());
    // The old file's tail has to be fetched before the write below replaces that file.
    if (keep_tail)
        bytes.append(file_tail(path, bytes.size()));
    return write_system_file(path, bytes);
}

} // namespace kvl

#include "studio/events/macro_file.h"
#include "common/records.h"

namespace kvl {

MAC_Header MAC_Header::read(const QByteArray& record)
{
    RecordReader r(record);
    MAC_Header h;
    h.Name = r.text(kNameWidth);
    h.Infotext = r.text(kInfoWidth);
    r.skip(16);
    h.Vorgabe_Nr = r.i32();
    h.Zeilenanzahl = r.i16();
    h.Kennung = r.text_raw(4);
    r.skip(12);
    h.Kategorie = r.text(kKategorieWidth);
    return h;
}

QByteArray MAC_Header::write() const
{
    RecordWriter w(kSize);
    w.text(kNameWidth, Name).text(kInfoWidth, Infotext).text(16, QString());
    w.i32(Vorgabe_Nr).i16(Zeilenanzahl).text(4, Kennung).text(12, QString());
    w.text(kKategorieWidth, Kategorie).text(32, QString()).text(10, QString());
    return w.bytes();
}

QString MAC_Zeile::command() const
{
    return Syntax.left(Syntaxlaenge);
}

MAC_Zeile MAC_Zeile::make(const QString& kurz, const QString& command_line)
{
    MAC_Zeile z;
    z.Kurzbeschreibung = kurz;
    z.Syntax = command_line.left(kSyntaxWidth);
    z.Syntaxlaenge = quint8(z.Syntax.size());
    return z;
}

MAC_Zeile MAC_Zeile::read(const QByteArray& record)
{
    RecordReader r(record);
    MAC_Zeile z;
    z.Kurzbeschreibung = r.text(kKurzWidth);
    r.skip(2);
    z.Syntaxlaenge = r.u8();
    z.Syntax = r.text_raw(kSyntaxWidth);
    return z;
}

QByteArray MAC_Zeile::write() const
{
    RecordWriter w(kSize);
    w.text(kKurzWidth, Kurzbeschreibung).text(2, QString()).u8(Syntaxlaenge);
    w.text(kSyntaxWidth, Syntax).text(10, QString());
    return w.bytes();
}

std::optional<MacroFileContent> read_macro_file(const QString& path)
{
    const QList<QByteArray> records = read_all_records(path, MAC_Header::kSize);
    if (records.isEmpty())
        return std::nullopt;
    MacroFileContent content;
    content.header = MAC_Header::read(records.first());
    for (qsizetype i = 1; i < records.size(); ++i)
        content.rows.push_back(MAC_Zeile::read(records.at(i)));
    return content;
}

WriteResult write_macro_file(const QString& path, const MAC_Header& header, const std::vector<MAC_Zeile>& rows)
{
    QList<QByteArray> records;
    records.append(header.write());
    for (const MAC_Zeile& z : rows)
        records.append(z.write());
    return write_records_file(path, MAC_Header::kSize, records);
}

} // namespace kvl

/*
 * Turns macro files into editor data and back. Loading runs from read_macro_file, which splits the
 * bytes into 273-byte records, to MAC_Datei_laden, which checks the tag, collects damage notes and
 * fills the grid. Saving runs from macro_file_content, which packs the filled rows, to
 * write_macro_file. The read and write methods of a record must agree on field order and widths,
 * since fields are found by position alone.
 */
#include "studio/events/macro_file.h"
#include "common/record_damage.h"
#include "common/records.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/vb_number.h"

#include <QFile>
#include <QFileInfo>

namespace kvl {

MAC_Header MAC_Header::read(const QByteArray& record)
{
    RecordReader r(record);
    MAC_Header h;
    h.Name = r.text(kNameWidth);
    h.Infotext = r.text(kInfoWidth);
    // The gaps match the blanks that write() puts there: 93 + 80 + 16 places Vorgabe_Nr at offset
    // 189, and 4 + 2 + 4 + 12 more places Kategorie at 211.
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
    // The cut to 230 characters in the line above keeps the length within one byte.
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

Result<MacroFileContent> read_macro_file(const QString& path)
{
    // The header, at most kMaxRecords rows and a cut piece of one.
    const Result<QByteArray> read = read_regular_file(path, (kMaxRecords + 2) * qint64(MAC_Zeile::kSize) - 1);
    if (!read)
        return Failure{read.error()};
    const QByteArray& all = *read;
    if (all.size() < MAC_Header::kSize)
        return missing_record(path, MAC_Header::kSize, 1);
    MacroFileContent content;
    content.header = MAC_Header::read(all.left(MAC_Header::kSize));
    // Header and rows are the same size, so whole counts the header too and rows start at index 1.
    // A file of 1087 bytes gives whole = 3, thus two rows, and 1087 - 819 = 268 trailing bytes.
    const qsizetype whole = all.size() / MAC_Zeile::kSize;
    for (qsizetype i = 1; i < whole; ++i)
        content.rows.push_back(MAC_Zeile::read(all.mid(i * MAC_Zeile::kSize, MAC_Zeile::kSize)));
    content.trailing = all.mid(whole * MAC_Zeile::kSize);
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

Result<MacroLoad> MAC_Datei_laden(const QString& path)
{
    const Result<MacroFileContent> file = read_macro_file(path);
    if (!file)
        return Failure{file.error()};
    // Other macro-family tags such as "IMAC" are refused here, although read_macro_file accepts
    // them.
    if (file->header.Kennung != QLatin1String("MAC_"))
        return file_failure(path, QStringLiteral("keine Makrodatei (Kennung \"MAC_\" fehlt)"));
    MacroLoad load;
    MacroEditorData& d = load.data;
    d.name = trim_blanks(file->header.Name);
    d.kategorie = trim_blanks(file->header.Kategorie);
    d.infotext = rtrim_blanks(file->header.Infotext);
    d.default_checked = file->header.Vorgabe_Nr > 0;
    if (d.default_checked)
        d.default_nr = QString::number(file->header.Vorgabe_Nr);
    std::vector<MAC_Zeile> rows = file->rows;
    const QString name = QFileInfo(path).fileName();
    if (!file->trailing.isEmpty()) {
        rows.push_back(MAC_Zeile::read(file->trailing)); // what the cut row still holds
        load.damage << record_file_cut_note(name, QFileInfo(path).size(), MAC_Zeile::kSize);
    }
    // Counted after the cut row was added: a header of 3 with two whole rows and a piece of the
    // third agrees, and only the cut is noted.
    const QString count = record_count_note(name, file->header.Zeilenanzahl, qint64(rows.size()));
    if (!count.isEmpty())
        load.damage << count;
    // Taken before the grid limit, so a file of 25 rows reports 25 while the loop below fills 20.
    load.file_rows = int(rows.size());
    for (size_t k = 0; k < rows.size() && k < size_t(kMacroGridRows); ++k) {
        d.rows[k].kurz = trim_blanks(rows[k].Kurzbeschreibung);
        d.rows[k].syntax = trim_blanks(rows[k].Syntax);
    }
    return load;
}

MacroFileContent macro_file_content(const MacroEditorData& data)
{
    MacroFileContent c;
    c.header.Name = trim_blanks(data.name);
    c.header.Infotext = data.infotext;
    if (data.default_checked) {
        // A number outside 32 bits becomes 0, which MAC_Datei_laden reads back as an unticked box.
        const std::optional<qint32> nr = to_int32(Val(trim_blanks(data.default_nr)));
        c.header.Vorgabe_Nr = nr.value_or(0);
    }
    c.header.Kategorie = trim_blanks(data.kategorie);
    c.header.Kennung = QStringLiteral("MAC_");
    // Rows without a command are left out even when they have a short description, so gaps in the
    // grid close up and later rows move forward on the next load.
    for (const MacroRow& row : data.rows) {
        const QString command = trim_blanks(row.syntax);
        if (!command.isEmpty())
            c.rows.push_back(MAC_Zeile::make(trim_blanks(row.kurz), command));
    }
    c.header.Zeilenanzahl = qint16(c.rows.size());
    return c;
}

WriteResult MAC_Datei_speichern(const QString& path, const MacroEditorData& data)
{
    const MacroFileContent c = macro_file_content(data);
    return write_macro_file(path, c.header, c.rows);
}

int MAC_Datei_vorhanden(const QString& path)
{
    // Looks at existence and size only; a file of another kind longer than 10 bytes also gives 1.
    const QFileInfo fi(path);
    return fi.isFile() && fi.size() > 10 ? 1 : 0;
}

} // namespace kvl

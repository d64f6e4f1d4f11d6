/*
 * Exchanges RS code tables with text files and copies a binary RSC file cut to a number of rows.
 * Export writes a header line and one line per non-empty row, with a separator chosen by the file
 * ending. Import recognises that header and then keeps its separator; for other lists it finds the
 * separator line by line and tells name from hex data by position or content. Lines it cannot use
 * are counted by reason instead of ending the import.
 */
#include "studio/code_libraries/rs_text_files.h"
#include "studio/code_libraries/port_file.h"

#include "common/cp1252.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"

#include <QFile>
#include <QStringList>

namespace kvl {

namespace {

constexpr int kMaxHexDigits = 2 * Port_Zeile::kDataWidth;
// Marks that no separator has been found yet; a line is then taken as a single field.
const QChar kNoSeparator(QChar::Null);

QString header_field(const QString& s)
{
    const QString t = trim_blanks(s);
    // An empty field would make export_header refuse the line on import, so a dash holds its
    // place.
    return t.isEmpty() ? QStringLiteral("-") : t;
}

// ";" before "," before TAB, each from the second character on; otherwise the one before.
QChar line_separator(const QString& line, QChar before)
{
    // Later tests override earlier ones, which gives ";" the highest rank. A separator as the very
    // first character does not count.
    QChar s = before;
    if (line.indexOf(QLatin1Char('\t'), 1) > 0) s = QLatin1Char('\t');
    if (line.indexOf(QLatin1Char(','), 1) > 0) s = QLatin1Char(',');
    if (line.indexOf(QLatin1Char(';'), 1) > 0) s = QLatin1Char(';');
    return s;
}

// Our export's header: four non-empty fields, each followed by TAB or ";".
bool export_header(const QString& line, QChar* sep, QStringList* fields)
{
    if (line.isEmpty()) return false;
    const QChar last = line.back();
    if (last != QLatin1Char('\t') && last != QLatin1Char(';')) return false;
    QStringList f = line.split(last);
    // The closing separator makes split return a fifth, empty part: "A;B;C;D;" gives A, B, C, D
    // and "".
    if (f.size() != 5 || !f[4].isEmpty()) return false;
    for (int i = 0; i < 4; ++i)
        if (f[i].isEmpty()) return false;
    f.removeLast();
    *sep = last;
    *fields = f;
    return true;
}

void take_header(const QStringList& fields, PortHeaderTexts& t)
{
    QString* boxes[5] = {&t.Hersteller, &t.Modell, &t.Fernbedienung, &t.Kategorie, &t.Infotext};
    int k = 0;
    for (const QString& f : fields) {
        if (f.isEmpty()) continue;
        *boxes[qMin(k, 4)] = f;
        ++k;
    }
}

// Name and hex digits of a row line (blanks removed); either may come back empty.
void row_fields(const QStringList& fields, bool ends_with_separator, QString* name, QString* hex)
{
    // name S hex, or name S hex S: by position.
    const qsizetype used = ends_with_separator && fields.size() > 1 ? fields.size() - 1 : fields.size();
    // With two fields the position decides, so a name made of hex letters such as "ABBA" in
    // "ABBA;4142" stays a name.
    if (used == 2) {
        const QString a = Leerzeichen_entfernen(fields[0]);
        const QString b = Leerzeichen_entfernen(fields[1]);
        if (!a.isEmpty() && ist_HexZeichenkette(b)) {
            *name = a;
            *hex = b;
            return;
        }
    }
    // Otherwise the content decides: the first hex field is the data and the first other field the
    // name, so "4142;Power" works as well. Further fields are ignored.
    for (const QString& f : fields) {
        const QString stripped = Leerzeichen_entfernen(f);
        if (stripped.isEmpty()) continue;
        if (ist_HexZeichenkette(stripped)) {
            if (hex->isEmpty()) *hex = stripped;
        } else if (name->isEmpty()) {
            *name = stripped;
        }
    }
}

// Lines end at CR LF, CR or LF.
QStringList split_lines(const QString& all)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines << all.mid(start, i - start);
        // Skips the LF of a CR LF pair, which would otherwise produce an extra empty line.
        if (c == QLatin1Char('\r') && i + 1 < all.size() && all[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    // Takes a last line that has no line end; a text that ends with one adds no empty line.
    if (start < all.size()) lines << all.mid(start);
    return lines;
}

} // namespace

QString rsc_export_separator(const QString& path)
{
    // Compares just the last three characters, in either case; another ending gives an empty
    // separator, which the export refuses.
    const QString kind = trim_blanks(path).toUpper().right(3);
    if (kind == QLatin1String("TXT")) return QStringLiteral("\t");
    if (kind == QLatin1String("CSV")) return QStringLiteral(";");
    return {};
}

Result<int> RS_RSCDatei_exportieren(const QString& path, const PortHeaderTexts& texts, const std::vector<Port_Zeile>& rows)
{
    const QString sep = rsc_export_separator(path);
    if (sep.isEmpty()) return Failure{QStringLiteral("Export Error")};
    int exported = 0;
    const QString crlf = QStringLiteral("\r\n");
    // The separator after the fourth field is what export_header recognises the line by.
    QString all = header_field(texts.Hersteller) + sep + header_field(texts.Modell) + sep + header_field(texts.Fernbedienung) +
                  sep + header_field(texts.Kategorie) + sep + crlf;
    // Starts at 1 because element 0 is a placeholder. Empty rows are left out, so row numbers are
    // not kept across export and import.
    for (size_t i = 1; i < rows.size(); ++i) {
        const Port_Zeile& r = rows[i];
        if (r.empty()) continue;
        all += trim_blanks(r.name()) + sep + Ascii_to_HexString(r.payload());
        // CSV rows end with a separator and TXT rows do not; row_fields leaves that last empty
        // field out of its count.
        if (sep == QLatin1String(";")) all += sep;
        all += crlf;
        ++exported;
    }
    if (const WriteResult w = write_whole_file(path, to_cp1252(all)); !w) return Failure{w.error()};
    return exported;
}

Result<RscImport> RS_RSCDatei_importieren(const QString& path, int max_entries)
{
    const QString p = trim_blanks(path);
    const Result<QByteArray> read = read_regular_file(p, kMaxImportBytes);
    if (!read) return Failure{read.error()};
    const QByteArray& bytes = *read;
    RscImport out;
    // Placeholder for element 0, so the first imported row becomes row 1.
    out.rows.emplace_back();

    QChar sep = kNoSeparator;
    bool fixed_separator = false; // our own export: its header's separator for every line
    bool first = true;
    int taken = 0;
    for (const QString& line : split_lines(from_cp1252(bytes))) {
        // Stays true over blank lines, so the export header is still recognised after them.
        if (first) {
            QStringList header;
            if (export_header(line, &sep, &header)) {
                take_header(header, out.texts);
                out.header_found = true;
                fixed_separator = true;
                first = false;
                continue;
            }
        }
        // A line without a separator of its own uses the one found before it.
        if (!fixed_separator) sep = line_separator(line, sep);
        const QStringList fields = sep == kNoSeparator ? QStringList{line} : line.split(sep);
        // Lines with nothing in them are no lines of the list.
        if (trim_blanks(QString(line).remove(sep)).isEmpty()) continue;
        first = false;
        QString name, hex;
        row_fields(fields, sep != kNoSeparator && line.endsWith(sep), &name, &hex);
        if (hex.isEmpty()) {
            // The first line without hex data serves as the header, wherever it stands; later ones
            // are only counted.
            if (!out.header_found) {
                take_header(fields, out.texts);
                out.header_found = true;
            } else {
                ++out.without_hex;
            }
            continue;
        }
        if (name.isEmpty()) {
            ++out.without_name;
            continue;
        }
        if (hex.size() > kMaxHexDigits) {
            ++out.too_long;
            continue;
        }
        // Counted after the name and length checks, so refused lines do not use up the limit. With
        // a limit of 2 and five good lines, past_limit ends at 3.
        ++taken;
        if (max_entries > 0 && taken > max_entries) {
            ++out.past_limit;
            continue;
        }
        Port_Zeile z = Port_Zeile::filled(name.left(Port_Zeile::kNameWidth), HexString_to_Ascii(hex));
        z.Datenlaenge = quint8(round_half_even(hex.size() / 2.0));
        out.rows.push_back(z);
    }
    return out;
}

WriteResult RS_RSCDatei_begrenzt_kopieren(const QString& source, const QString& target, int n)
{
    const Failure bad_file{port_file_bad_text(source, kRscTag)};
    QFile in;
    if (!open_regular_file(in, trim_blanks(source))) return bad_file;
    QByteArray header = read_bounded(in, kPortRecordSize);
    // Nothing is written to the target before the source has proved to hold a whole header with
    // the RSC tag.
    if (header.size() < kPortRecordSize || RSC_Header::read(header).port.Kennung != kRscTag) return bad_file;
    const int wanted = qMax(n, 0);
    QByteArray body = read_bounded(in, qint64(wanted) * kPortRecordSize);
    // A short read is accepted as the end of the file, a read error is not.
    if (in.error() != QFileDevice::NoError) return bad_file;
    in.close();
    // Drops an incomplete record at the end, so that the count below matches the bytes written.
    body.truncate(body.size() / kPortRecordSize * kPortRecordSize);
    // The row count at byte 193, 16-bit little-endian.
    const int count = qMin(int(body.size() / kPortRecordSize), 32767);
    // 300 rows are 012C hex: 2C goes to byte 193 and 01 to byte 194. The count is capped at 32767
    // above, the largest signed 16-bit value.
    header[193] = char(count & 0xFF);
    header[194] = char((count >> 8) & 0xFF);
    return write_whole_file(target, header + body);
}

} // namespace kvl

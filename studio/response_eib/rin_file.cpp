/*
 * Converts response tables between editor cells, fixed-size records and files. On saving,
 * rin_record_from_row() parses the cell texts of the named rows and RIN_Zeile::write() lays them
 * out behind the header; on loading, the header tag is tested first and the records then go
 * through RIN_Zeile::read() and rin_row_from_record(). Unnamed rows are left out, so a table with
 * rows 1 and 3 named loads again as rows 1 and 2. Reading and writing share no layout table: a
 * field added to one must be added to the other at the same place.
 */
#include "studio/response_eib/rin_file.h"

#include "common/atomic_file.h"
#include "common/cp1252.h"
#include "common/language.h"
#include "common/records.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"

#include <QFile>
#include <QFileInfo>
#include <limits>

namespace kvl {

namespace {

constexpr int kFiller = 2; // zero bytes between the header and row 1

void write_check(RecordWriter& w, const QByteArray& bytes)
{
    // The count is taken after the cut, so it cannot exceed the field. It is what tells a zero
    // data byte from padding.
    const QByteArray b = bytes.left(kRinCheckBytes);
    w.raw(kRinCheckBytes, b).u8(quint8(b.size()));
}

QByteArray read_check(RecordReader& r)
{
    // All five bytes are read whatever the count, which keeps the fields behind them in place.
    const QByteArray b = r.raw(kRinCheckBytes);
    const int n = qMin<int>(r.u8(), kRinCheckBytes);
    return b.left(n);
}

// The number of a cell, rounded half to even and kept within lo..hi.
qint64 cell_number(const QString& cell, qint64 lo, qint64 hi)
{
    // Rounding comes before the limits: 2.5 gives 2, 3.5 gives 4, and 300 in a byte cell gives
    // 255. The limits come before the cast, because casting a double outside the integer's range
    // is undefined.
    const double v = round_half_even(Val(cell));
    if (v <= double(lo))
        return lo;
    if (v >= double(hi))
        return hi;
    return qint64(v);
}

quint8 cell_byte(const QString& cell)
{
    return quint8(cell_number(cell, 0, 255));
}

qint16 cell_int16(const QString& cell)
{
    return qint16(cell_number(cell, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

// The bytes of a hex cell: pairs of digits, an odd last digit dropped, at most 5 bytes.
QByteArray check_bytes(const QString& cell)
{
    // "4142F" gives 5 / 2 = 2 pairs, hence the bytes 41 and 42.
    const QString hex = trim_blanks(cell);
    const int n = qMin<int>(int(hex.size() / 2), kRinCheckBytes);
    return HexString_to_Ascii(hex.left(2 * n));
}

QString number(qint64 v)
{
    return QString::number(v);
}

} // namespace

// ---- records ----

RIN_Header RIN_Header::read(const QByteArray& record)
{
    return RIN_Header{Port_Header::read(record)};
}

QByteArray RIN_Header::write() const
{
    RecordWriter w(kSize);
    // The port header goes first and its origin field is then overwritten, so the two writes must
    // keep this order.
    w.raw(Port_Header::kSize, port.write());
    // The origin field is not used by response tables: zero bytes, whatever the header holds.
    w.seek(173).raw(20, QByteArray());
    w.seek(Port_Header::kSize).text(57, QString()).text(22, QString()).text(10, QString());
    return w.bytes();
}

RIN_Zeile RIN_Zeile::read(const QByteArray& record)
{
    // Offsets that result from this order: command length 32, command 33, analysis 1 at 263,
    // analysis 2 at 271, analysis 3 at 279, positions 286, variables 292, Option4 304.
    RecordReader r(record);
    RIN_Zeile z;
    z.Kurzbeschreibung = r.text_trimmed(kNameWidth);
    r.skip(2);
    z.Syntaxlaenge = qMin<quint8>(r.u8(), quint8(kRinSyntaxWidth));
    // The length counts CP1252 bytes, so the cut comes before the decoding.
    z.Syntax = from_cp1252(r.raw(kRinSyntaxWidth).left(z.Syntaxlaenge));
    z.FirstCheck = read_check(r);
    z.Pos1 = r.u8();
    z.Option1 = r.u8();
    z.SecondCheck = read_check(r);
    z.Pos2 = r.u8();
    z.Option2 = r.u8();
    z.ThirdCheck = read_check(r);
    z.Option3 = r.u8();
    for (quint8& p : z.ValPos)
        p = r.u8();
    for (qint16& v : z.ValNo)
        v = r.i16();
    z.Option4 = r.u8();
    return z;
}

QByteArray RIN_Zeile::write() const
{
    RecordWriter w(kSize);
    // The length byte is derived from the encoded text here; the Syntaxlaenge member is not
    // consulted.
    const QByteArray syntax = to_cp1252(Syntax).left(kRinSyntaxWidth);
    w.text(kNameWidth, Kurzbeschreibung).text(1, QString()).text(1, QString());
    w.u8(quint8(syntax.size())).text(kRinSyntaxWidth, from_cp1252(syntax));
    write_check(w, FirstCheck);
    w.u8(Pos1).u8(Option1);
    write_check(w, SecondCheck);
    w.u8(Pos2).u8(Option2);
    write_check(w, ThirdCheck);
    w.u8(Option3);
    for (quint8 p : ValPos)
        w.u8(p);
    for (qint16 v : ValNo)
        w.i16(v);
    w.u8(Option4);
    // The reserve stays zero bytes.
    return w.bytes();
}

bool RinRow::named() const
{
    return !trim_blanks(cells[1]).isEmpty();
}

// ---- cells ----

RinRow rin_row_from_record(const RIN_Zeile& z)
{
    RinRow row;
    row[1] = z.Kurzbeschreibung;
    // Column 2 has no text; its picture follows from Option4, which also stands as a number in
    // cell 24.
    row.marker = z.Option4 != 0 ? RinMarker::NextRow : RinMarker::Single;
    row[3] = z.Syntax;
    row[4] = Ascii_to_HexString(z.FirstCheck);
    row[5] = number(z.Pos1);
    row[6] = number(z.Option1);
    row[7] = Ascii_to_HexString(z.SecondCheck);
    row[8] = number(z.Pos2);
    row[9] = number(z.Option2);
    row[10] = Ascii_to_HexString(z.ThirdCheck);
    for (int i = 0; i < 6; ++i) {
        row[11 + i] = number(z.ValPos[size_t(i)]);
        row[17 + i] = number(z.ValNo[size_t(i)]);
    }
    row[23] = number(z.Option3);
    row[24] = number(z.Option4);
    return row;
}

RIN_Zeile rin_record_from_row(const RinRow& row)
{
    RIN_Zeile z;
    z.Kurzbeschreibung = trim_blanks(row[1]);
    z.Syntax = trim_blanks(row[3]);
    if (z.Syntax.isEmpty())
        z.Syntax = QStringLiteral("~");
    // Going through CP1252 and back cuts the text to what the file can hold, so that Syntaxlaenge
    // equals the stored byte count.
    z.Syntax = from_cp1252(to_cp1252(z.Syntax).left(kRinSyntaxWidth));
    z.Syntaxlaenge = quint8(z.Syntax.size());
    z.FirstCheck = check_bytes(row[4]);
    z.Pos1 = cell_byte(row[5]);
    z.Option1 = cell_byte(row[6]);
    z.SecondCheck = check_bytes(row[7]);
    z.Pos2 = cell_byte(row[8]);
    z.Option2 = cell_byte(row[9]);
    z.Option3 = cell_byte(row[23]);
    z.Option4 = cell_byte(row[24]);

    // What analysis 3 keeps, by its kind: search string, positions (how many), variables (how many).
    struct Kind {
        bool search;
        int positions;
        int variables;
    };
    // Indexed by Option3, and has to agree with kLayouts in rin_table.cpp. Kind 1, {true, 1, 0},
    // keeps the search string and cell 11; cells 12..22 are not read and their fields stay 0.
    static constexpr Kind kinds[7] = {{true, 0, 0}, {true, 1, 0}, {false, 1, 1}, {true, 0, 1}, {false, 6, 6}, {true, 0, 6}, {true, 1, 6}};
    if (z.Option3 <= 6) {
        const Kind& k = kinds[z.Option3];
        if (k.search)
            z.ThirdCheck = check_bytes(row[10]);
        for (int i = 0; i < k.positions; ++i)
            z.ValPos[size_t(i)] = cell_byte(row[11 + i]);
        for (int i = 0; i < k.variables; ++i)
            z.ValNo[size_t(i)] = cell_int16(row[17 + i]);
    }
    return z;
}

// ---- files ----

QByteArray rin_file_bytes(const PortHeaderTexts& texts, const std::vector<RinRow>& rows, int* written)
{
    int n = 0;
    for (const RinRow& r : rows)
        if (r.named())
            ++n;
    RIN_Header h;
    h.port.Hersteller = texts.Hersteller;
    h.port.Fernbedienung = texts.Fernbedienung;
    h.port.Modell = texts.Modell;
    h.port.Infotext = texts.Infotext;
    h.port.Kategorie = texts.Kategorie;
    // The field has 16 bits, hence the limit. Loading goes by the file size and does not use this
    // count.
    h.port.Datensatzanzahl = qint16(qMin(n, 32767));
    h.port.Kennung = kRinTag;

    QByteArray all;
    all.reserve(qsizetype(n + 1) * RIN_Zeile::kSize);
    all.append(h.write());
    // The filler comes with row 1: a table without rows is the header alone.
    if (n > 0)
        all.append(QByteArray(kFiller, '\0'));
    for (const RinRow& r : rows)
        if (r.named())
            all.append(rin_record_from_row(r).write());
    if (written)
        *written = n;
    return all;
}

Result<int> RIN_Datei_speichern(const QString& path, const PortHeaderTexts& texts, const std::vector<RinRow>& rows)
{
    int written = 0;
    const QByteArray all = rin_file_bytes(texts, rows, &written);
    const QString target = trim_blanks(path);
    if (target.isEmpty())
        return Failure{QStringLiteral("kein Dateiname")};
    if (write_file_atomic(target, all).ok())
        return written;
    // Reached after a failed write: the tests from here on look for the reason to report.
    if (file_is_read_only(target))
        return Failure{QStringLiteral("schreibgeschützt")};
    if (const QString missing = missing_folder_note(target); !missing.isEmpty())
        return Failure{missing};
    return Failure{QStringLiteral("Schreibfehler")};
}

Result<RinFileContent> RIN_Datei_laden(const QString& path, int limit)
{
    const QString p = trim_blanks(path);
    QFile f;
    if (auto opened = open_regular_file(f, p); !opened)
        return Failure{opened.error()};
    const RIN_Header h = RIN_Header::read(read_bounded(f, RIN_Header::kSize));
    if (h.port.Kennung != kRinTag)
        return f.size() < RIN_Header::kSize ? missing_record(p, RIN_Header::kSize, 1)
                                            : file_failure(p, QStringLiteral("keine RIN-Datei"));
    RinFileContent out;
    out.texts = PortHeaderTexts{h.port.Hersteller, h.port.Fernbedienung, h.port.Modell, h.port.Infotext,
                                h.port.Kategorie};
    // Whole 322-byte units; unit 1 holds the header and the filler.
    const qint64 units = f.size() / RIN_Zeile::kSize;
    // 966 bytes are 3 units, hence 2 rows; with limit 1 one is taken and one dropped. A bare
    // header of 320 bytes is 0 units, and the maximum keeps that from becoming -1 rows.
    const qint64 in_file = qMax<qint64>(units - 1, 0);
    const qint64 take = qMin<qint64>(in_file, qMax(limit, 0));
    out.dropped = int(in_file - take);
    if (take == 0)
        return out;
    // Row 1 starts at 322, behind 320 header and 2 filler bytes.
    f.seek(RIN_Zeile::kSize);
    const QByteArray data = read_bounded(f, take * RIN_Zeile::kSize);
    // Counted from the bytes that arrived, so a short read gives fewer rows and no partial one.
    const qint64 got = data.size() / RIN_Zeile::kSize;
    out.rows.reserve(size_t(got));
    // fromRawData() copies nothing, so data must stay alive and unchanged until the row is built.
    for (qint64 k = 0; k < got; ++k)
        out.rows.push_back(rin_row_from_record(
            RIN_Zeile::read(QByteArray::fromRawData(data.constData() + k * RIN_Zeile::kSize, RIN_Zeile::kSize))));
    return out;
}

QString rin_bad_file_text(const QString& path)
{
    return text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + trim_blanks(path) + QStringLiteral("\" ") +
           text(1073, QStringLiteral("ist fehlerhaft oder keine RIN-Datei !!"));
}

} // namespace kvl

/*
 * Translates between 273-byte records and the header and row structures, and loads and saves whole
 * files of them. Saving counts the rows with data, builds the header around that count, gathers
 * all records in memory and hands them to write_whole_file. Loading pulls records through a block
 * reader, checks the tag in record 1 and only then decodes rows. For RS-232 files the header's row
 * count also decides how large the window's table becomes. Table index 0 stays unused throughout,
 * so row i is record i + 1.
 */
#include "studio/code_libraries/port_file.h"

#include "common/atomic_file.h"
#include "common/cp1252.h"
#include "common/language.h"
#include "common/records.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace kvl {

namespace {

// Short input leaves 0x00 behind it and long input is cut. The zero fill matters for names, as
// occupied() looks for a byte other than 0x00.
template <size_t N>
void copy_into(std::array<char, N>& dst, const QByteArray& src)
{
    dst.fill('\0');
    std::memcpy(dst.data(), src.constData(), size_t(qMin<qsizetype>(src.size(), qsizetype(N))));
}

template <size_t N>
QByteArray bytes_of(const std::array<char, N>& a)
{
    return QByteArray(a.data(), qsizetype(N));
}

// Unlike copy_into, the rest becomes blanks, so even empty input leaves a field that is not all
// 0x00.
template <size_t N>
void fill_blank_padded(std::array<char, N>& dst, const QByteArray& src)
{
    dst.fill(' ');
    std::memcpy(dst.data(), src.constData(), size_t(qMin<qsizetype>(src.size(), qsizetype(N))));
}

// Header texts are trimmed before they are padded or cut.
QString field(const QString& s)
{
    return trim_blanks(s);
}

// The order and widths are the file layout and add up to 231 bytes: 30 + 3 + 30 + 30 + 80 + 20 + 2
// + 4 + 12 + 20. read_port_header must be changed in step. The origin is passed on untrimmed,
// unlike the other descriptive texts.
void write_port_header(RecordWriter& w, const Port_Header& h)
{
    w.text(30, field(h.Hersteller)).text(3, QString()).text(30, field(h.Fernbedienung));
    w.text(30, field(h.Modell)).text(80, field(h.Infotext)).text(20, h.Ursprungsdaten);
    w.i16(h.Datensatzanzahl).raw(4, h.Kennung).text(12, h.Dateiname).text(20, field(h.Kategorie));
}

Port_Header read_port_header(RecordReader& r)
{
    Port_Header h;
    h.Hersteller = r.text_trimmed(30);
    r.skip(3);
    h.Fernbedienung = r.text_trimmed(30);
    h.Modell = r.text_trimmed(30);
    h.Infotext = r.text_trimmed(80);
    // Read raw so that the origin keeps its blanks and can be written back as stored.
    h.Ursprungsdaten = r.text_raw(20);
    h.Datensatzanzahl = r.i16();
    h.Kennung = r.raw(4);
    h.Dateiname = r.text_trimmed(12);
    h.Kategorie = r.text_trimmed(20);
    return h;
}

Port_Header header_from(const QString& path, const PortHeaderTexts& t, const QByteArray& tag, const QString& origin,
                        int rows)
{
    Port_Header h;
    h.Hersteller = t.Hersteller;
    h.Fernbedienung = t.Fernbedienung;
    h.Modell = t.Modell;
    h.Infotext = t.Infotext;
    h.Kategorie = t.Kategorie;
    h.Ursprungsdaten = origin;
    // The field is a signed 16-bit number: 40000 rows are recorded as 32767 instead of wrapping to
    // a negative count.
    h.Datensatzanzahl = qint16(qMin(rows, 32767));
    h.Kennung = tag;
    h.Dateiname = Dateiname_aus_Pfad(trim_blanks(path)).left(12);
    return h;
}

// `written` must come from rows_with_data over the same rows: it sizes the buffer, is returned as
// the result and already stands in the header bytes. Three rows make (3 + 1) * 273 = 1092 bytes.
Result<int> write_port_file(const QString& path, const QByteArray& header_bytes, const std::vector<Port_Zeile>& rows,
                            int written)
{
    QByteArray all;
    all.reserve(qsizetype(written + 1) * kPortRecordSize);
    all.append(header_bytes);
    for (size_t i = 1; i < rows.size(); ++i)
        if (!rows[i].empty()) all.append(rows[i].write());
    const WriteResult w = write_whole_file(path, all);
    if (!w) return Failure{w.error()};
    return written;
}

// Uses the same test as the loop in write_port_file, so the header's count and the records written
// agree.
int rows_with_data(const std::vector<Port_Zeile>& rows)
{
    int n = 0;
    for (size_t i = 1; i < rows.size(); ++i)
        if (!rows[i].empty()) ++n;
    return n;
}

// The records of a file in order, read a block at a time (a table file can hold
// 32767 rows: no copy of the whole file).
class RecordStream {
public:
    explicit RecordStream(const QString& path)
    {
        // A file that cannot be opened leaves the count at 0, which the loaders treat as a missing
        // header. 1000 bytes count as 3 records; the last 181 bytes are ignored.
        if (open_regular_file(file_, path)) count_ = file_.size() / kPortRecordSize;
    }
    // Whole records in the file (a short last piece does not count).
    qint64 count() const { return count_; }
    // The next record; valid until the next call. Empty when the file ended early.
    QByteArray next()
    {
        // The block is used up, so the next one is fetched, at most 240 records and never more
        // than the count still promises.
        if (pos_ + kPortRecordSize > buffer_.size()) {
            const qint64 left = count_ - taken_;
            if (left <= 0) return {};
            buffer_.resize(qsizetype(qMin<qint64>(left, kBlockRecords)) * kPortRecordSize);
            const qint64 got = file_.read(buffer_.data(), buffer_.size());
            // Only whole records are kept; a read error (-1) is taken as 0 bytes.
            buffer_.resize(qsizetype(qMax<qint64>(got, 0) / kPortRecordSize) * kPortRecordSize);
            pos_ = 0;
            if (buffer_.isEmpty()) {
                // The file gave less than its size promised. Lowering the count to the records
                // handed out keeps count() right for callers that ask afterwards.
                count_ = taken_;
                return {};
            }
        }
        // No copy is made: the record points into buffer_, which the next refill overwrites, so it
        // has to be decoded before next() is called again.
        const QByteArray rec = QByteArray::fromRawData(buffer_.constData() + pos_, kPortRecordSize);
        pos_ += kPortRecordSize;
        ++taken_;
        return rec;
    }

private:
    static constexpr qint64 kBlockRecords = 240;
    QFile file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qint64 count_ = 0;
    qint64 taken_ = 0;
};

PortHeaderTexts texts_of(const Port_Header& h)
{
    return PortHeaderTexts{h.Hersteller, h.Fernbedienung, h.Modell, h.Infotext, h.Kategorie};
}

} // namespace

// The conditions are tested before writing so that each gets its own message; bytes reach the disk
// only through the atomic write at the end.
WriteResult write_whole_file(const QString& path, const QByteArray& bytes)
{
    const QString target = trim_blanks(path);
    if (target.isEmpty()) return Failure{QStringLiteral("kein Dateiname")};
    if (file_is_read_only(target)) return Failure{QStringLiteral("schreibgeschützt")};
    if (const QString missing = missing_folder_note(target); !missing.isEmpty()) return Failure{missing};
    return write_file_atomic(target, bytes);
}

// ---- rows ----

Port_Zeile Port_Zeile::read(const QByteArray& record)
{
    // Field widths sum to the record size: 30 + 1 + 1 + 1 + 230 + 2 + 2 + 6 = 273. write() repeats
    // the same order, and Reserve is carried along so that a row survives the round trip
    // unchanged.
    Port_Zeile z;
    RecordReader r(record);
    copy_into(z.Funktionsname, r.raw(kNameWidth));
    z.Index_Gruppe = r.u8();
    z.Menge_Nr = r.u8();
    z.Datenlaenge = r.u8();
    copy_into(z.Daten, r.raw(kDataWidth));
    z.Zeiterfassung = r.i16();
    z.Verzoegerung = r.i16();
    copy_into(z.Reserve, r.raw(6));
    return z;
}

QByteArray Port_Zeile::write() const
{
    RecordWriter w(kSize);
    w.raw(kNameWidth, bytes_of(Funktionsname)).u8(Index_Gruppe).u8(Menge_Nr).u8(Datenlaenge);
    w.raw(kDataWidth, bytes_of(Daten)).i16(Zeiterfassung).i16(Verzoegerung).raw(6, bytes_of(Reserve));
    return w.bytes();
}

// Name and Datenlaenge keep their zero defaults, so the row is neither occupied() nor counted as
// having data.
Port_Zeile Port_Zeile::emptied()
{
    Port_Zeile z;
    z.Daten.fill(' ');
    z.Daten[0] = '\0';
    z.Reserve.fill(' ');
    return z;
}

// Datenlaenge stays 0 here. Until the caller sets it the row is empty() and saving leaves it out.
Port_Zeile Port_Zeile::filled(const QString& name, const QByteArray& data)
{
    Port_Zeile z;
    z.set_name(name);
    z.set_data(data);
    z.Reserve.fill(' ');
    return z;
}

bool Port_Zeile::occupied() const
{
    for (char c : Funktionsname)
        if (c != '\0') return true;
    return false;
}

QString Port_Zeile::name() const
{
    // Without this check an unused row would return 30 NUL characters instead of an empty text.
    if (!occupied()) return QString();
    return from_cp1252(bytes_of(Funktionsname));
}

// An empty name is stored as 30 blanks and therefore makes the row occupied; emptied() is the way
// to free a row.
void Port_Zeile::set_name(const QString& name)
{
    fill_blank_padded(Funktionsname, to_cp1252(name));
}

// Changes the stored bytes only; Datenlaenge is the caller's to set.
void Port_Zeile::set_data(const QByteArray& bytes)
{
    fill_blank_padded(Daten, bytes);
}

QByteArray Port_Zeile::payload() const
{
    // The length byte can hold up to 255 while 230 bytes are stored, so 240 yields 230.
    return QByteArray(Daten.data(), qMin<int>(Datenlaenge, kDataWidth));
}

// ---- headers ----

Port_Header Port_Header::read(const QByteArray& record)
{
    RecordReader r(record);
    return read_port_header(r);
}

QByteArray Port_Header::write() const
{
    RecordWriter w(kSize);
    write_port_header(w, *this);
    return w.bytes();
}

IRC_Header IRC_Header::read(const QByteArray& record)
{
    RecordReader r(record);
    return IRC_Header{read_port_header(r)};
}

QByteArray IRC_Header::write() const
{
    RecordWriter w(kSize);
    write_port_header(w, port);
    // 231 + 32 + 10 fills the record to 273 bytes.
    w.text(32, QString()).text(10, QString());
    return w.bytes();
}

RSC_Header RSC_Header::read(const QByteArray& record)
{
    RecordReader r(record);
    RSC_Header h;
    h.port = read_port_header(r);
    h.Schnittstellencode = r.raw(10);
    return h;
}

QByteArray RSC_Header::write() const
{
    RecordWriter w(kSize);
    write_port_header(w, port);
    // The code follows the common part directly, where read() expects it; the blanks then complete
    // 231 + 10 + 22 + 10 = 273.
    w.raw(10, Schnittstellencode).text(22, QString()).text(10, QString());
    return w.bytes();
}

// Default parameters become 5, 0, 0, 1 followed by six 0x00 bytes.
QByteArray RS_Schnittstellenparameter_kodieren(const RsParameter& p)
{
    QByteArray code(10, '\0');
    code[0] = char(p.baud);
    code[1] = char(p.parity);
    code[2] = char(p.stop);
    code[3] = char(p.data);
    return code;
}

RsParameter rs_parameter_from_code(const QByteArray& code)
{
    // Positions past the end of a short code read as 0. Values are not checked against the lists.
    auto at = [&code](int i) { return i < code.size() ? quint8(code[i]) : quint8(0); };
    return RsParameter{at(0), at(1), at(2), at(3)};
}

// ---- origin ----

QString ir_origin_code(IrImportKind kind)
{
    switch (kind) {
    case IrImportKind::Amx: return QStringLiteral("IRL");
    case IrImportKind::Crestron: return QStringLiteral("IR");
    case IrImportKind::IrTrans: return QStringLiteral("REM");
    case IrImportKind::None: break;
    }
    return QStringLiteral("IRC");
}

QString ir_origin_text(const QString& label, IrImportKind kind, const QDate& today)
{
    // The label is returned as given, including outer blanks; trimming serves only the test.
    if (!trim_blanks(label).isEmpty()) return label;
    // Ten characters of date, a blank and at most three of code make 14, within the 20 of the
    // origin field.
    return today.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') + ir_origin_code(kind);
}

// ---- files ----

Result<int> IR_IRCDatei_speichern(const QString& path, const PortHeaderTexts& texts, const QString& origin,
                                  const std::vector<Port_Zeile>& rows)
{
    // Counted first because the header carries the number and precedes the rows.
    const int n = rows_with_data(rows);
    const IRC_Header h{header_from(path, texts, kIrcTag, origin, n)};
    return write_port_file(path, h.write(), rows, n);
}

Result<int> RS_RSCDatei_speichern(const QString& path, const PortHeaderTexts& texts, const RsParameter& params,
                                  const std::vector<Port_Zeile>& rows)
{
    const int n = rows_with_data(rows);
    RSC_Header h;
    h.port = header_from(path, texts, kRscTag, QString(), n);
    h.Schnittstellencode = RS_Schnittstellenparameter_kodieren(params);
    return write_port_file(path, h.write(), rows, n);
}

QString port_file_bad_text(const QString& path, const QByteArray& tag)
{
    const QString tail = tag == kRscTag ? text(396, QStringLiteral("ist fehlerhaft oder keine RSC-Datei !!"))
                                        : text(545, QStringLiteral("ist fehlerhaft oder keine IRC-Datei !!"));
    return text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + trim_blanks(path) + QStringLiteral("\" ") + tail;
}

namespace {
// Why a file is not a port file with `tag`: it cannot be read, has no header or another tag.
Failure not_port_file(const QString& path, const RecordStream& in, const QByteArray& tag)
{
    // Also covers a header that could not be read, since next() then lowers the count to 0.
    if (in.count() < 1) return missing_record(path, kPortRecordSize, 1);
    return file_failure(path, tag == kRscTag ? QStringLiteral("keine RSC-Datei") : QStringLiteral("keine IRC-Datei"));
}
} // namespace

Result<IrcFileContent> IR_IRCDatei_laden(const QString& path, std::vector<Port_Zeile>& rows)
{
    const QString p = trim_blanks(path);
    RecordStream in(p);
    if (in.count() < 1) return not_port_file(p, in, kIrcTag);
    const IRC_Header h = IRC_Header::read(in.next());
    // Nothing has been stored in `rows` up to here, which is what leaves the table untouched by a
    // bad file.
    if (h.port.Kennung != kIrcTag) return not_port_file(p, in, kIrcTag);
    IrcFileContent out;
    out.texts = texts_of(h.port);
    out.origin = h.port.Ursprungsdaten;
    // For a table of 81 entries this is 80; a file of 101 records, header included, then has 101 -
    // 1 - 80 = 20 rows too many.
    const qint64 last = qint64(rows.size()) - 1;
    qint64 i = 1;
    // Row i needs record i + 1 to exist, and the loop also ends at the table's last row.
    for (; i + 1 <= in.count() && i <= last; ++i) {
        const QByteArray rec = in.next();
        if (rec.isEmpty()) break;
        rows[size_t(i)] = Port_Zeile::read(rec);
    }
    // Clears what the previous content left behind the last row read. The qMin keeps the start
    // inside the vector when it has no entries.
    std::fill(rows.begin() + qMin<qint64>(i, qint64(rows.size())), rows.end(), Port_Zeile{});
    // Rows beyond the table are dropped; the window reports them.
    out.dropped = int(qMax<qint64>(in.count() - 1 - last, 0));
    return out;
}

// Allocates one extra entry for the unused index 0 and treats a negative size as 0. The rows are
// handed over only on success.
Result<IrcFileContent> IR_IRCDatei_laden(const QString& path, int array_size)
{
    std::vector<Port_Zeile> rows(size_t(qMax(array_size, 0)) + 1);
    Result<IrcFileContent> out = IR_IRCDatei_laden(path, rows);
    if (out) out->rows = std::move(rows);
    return out;
}

// Without a port limit (p = 0) the table can only grow. With a limit the array is renewed in
// either case, and p caps how many rows of the file are read once n reaches it.
RscCapacity rsc_capacity(int p, int s, int n)
{
    n = qMax(n, 0); // a damaged header's negative row count reads as none
    RscCapacity c;
    c.last = s;
    if (p == 0) {
        // With s = 50 and n = 60 the last index becomes 61 and rows 51..61 are added, one more
        // than the file's rows. When n fits, the window keeps its s rows.
        if (n > s) {
            c.renew = true;
            c.last = n + 1;
            c.add_from = s + 1;
            c.add_to = n + 1;
        }
        return c;
    }
    c.renew = true;
    if (n < p) {
        if (s < p) {
            c.last = n + 1;
            c.add_from = s + 1;
            c.add_to = n + 1;
        } else {
            // The window already has at least p rows, so the array is set to the port limit and no
            // rows are added.
            c.last = p;
        }
        return c;
    }
    c.last = p;
    // Reached when n equals p as well as when it is larger.
    c.first_p_only = true;
    if (s < p) {
        c.add_from = s + 1;
        c.add_to = p + 1;
    }
    return c;
}

Result<RscFileContent> RS_RSCDatei_laden(const QString& path, int max_entries, int array_size)
{
    const QString p = trim_blanks(path);
    RecordStream in(p);
    if (in.count() < 1) return not_port_file(p, in, kRscTag);
    const RSC_Header h = RSC_Header::read(in.next());
    if (h.port.Kennung != kRscTag) return not_port_file(p, in, kRscTag);
    RscFileContent out;
    out.texts = texts_of(h.port);
    out.params = rs_parameter_from_code(h.Schnittstellencode);
    out.Datensatzanzahl = h.port.Datensatzanzahl;
    // Capacity follows the row count stored in the header, not the number of records found; the
    // two can differ, which is why the loop below checks both.
    out.capacity = rsc_capacity(max_entries, array_size, h.port.Datensatzanzahl);
    // One more than max_entries because record 1 is the header: a limit of 100 reads up to record
    // 101.
    const qint64 last_record = out.capacity.first_p_only ? qMin<qint64>(in.count(), max_entries + 1) : in.count();
    const int last = out.capacity.last;
    // Reserves for the smaller of the records at hand and the array, so a large count in the
    // header alone does not claim memory.
    out.rows.reserve(size_t(qBound<qint64>(1, last_record, qint64(last) + 1)));
    // Placeholder for index 0; with it record k lands at rows[k - 1].
    out.rows.emplace_back();
    for (qint64 k = 2; k <= last_record; ++k) {
        if (k - 1 > last) {
            // If the header says 40, the window has 50 rows, no limit applies and the file holds
            // 61 records, reading stops at k = 52 and 61 - 52 + 1 = 10 rows are dropped.
            out.dropped = int(last_record - k + 1);
            break;
        }
        const QByteArray rec = in.next();
        if (rec.isEmpty()) break;
        out.rows.push_back(Port_Zeile::read(rec));
    }
    return out;
}

QString library_base_name(const QString& maker, const QString& model)
{
    // The second trim removes blanks that the cut at 30 characters leaves at the end.
    const QString m = trim_blanks(trim_blanks(maker).left(30));
    const QString d = trim_blanks(trim_blanks(model).left(30));
    return Dateiname_bereinigen(m + QLatin1Char(' ') + d);
}

std::optional<QString> Bibliotheksname_bilden(const QString& folder, const QString& maker, const QString& model,
                                              const QString& extension, int limit)
{
    const QString base = library_base_name(maker, model);
    // One listing instead of a file test per number.
    QSet<QString> taken;
    const QDir dir(folder);
    // Hidden and system files are listed too, as they occupy a name just the same.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        taken.insert(name.toCaseFolded());
    // The limit itself is tried, so 5 allows six names. Gaps are filled: with Ver_0 and Ver_2
    // present, Ver_1 is returned.
    for (int n = 0; n <= limit; ++n) {
        const QString name = base + QStringLiteral(" Ver_") + QString::number(n) + extension;
        if (!taken.contains(name.toCaseFolded())) return path_join(folder, name);
    }
    return std::nullopt;
}

} // namespace kvl

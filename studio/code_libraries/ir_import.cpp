/*
 * Turns the bytes of AMX and Crestron IR libraries into header texts and code records, and gives a
 * short header preview of the same files. ir_import_file picks the decoder from the name's ending,
 * reads the file under a size limit and passes the array size and repeat count from the state.
 * Each decoder walks its records through a bounds-checked reader, builds (pulse, pause) pairs and
 * hands them to IR_Timingpaare_zuordnen, whose result decides whether a code is kept. Codes, the
 * count of codes left out and the first error collect in one IrImport, so codes decoded before an
 * error are still returned.
 */
#include "studio/code_libraries/ir_import.h"

#include "common/cp1252.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/vb_number.h"
#include "studio/core/korvex_state.h"

#include <QFile>

#include <array>

namespace kvl {

namespace {

// AMX layout (0-based offsets).
constexpr qsizetype kAmxMakerEnd = 31;
// Each end is exclusive and is also the start of the next text: maker 0..30, remote 31..51, model
// 52..72.
constexpr qsizetype kAmxRemoteEnd = 52;
constexpr qsizetype kAmxModelEnd = 73;
constexpr qsizetype kAmxInfoLength = 73;
constexpr qsizetype kAmxInfoStart = 75;
constexpr int kAmxInfoMax = 513;
// Within a head the key is at offset 21, the count at 23 and 24, the divisor at 30 and the repeats
// at 31; the timing values start at 35.
constexpr qsizetype kAmxCodeHead = 35; // name 21, key, -, count 2, -, divisor, repeats, -
constexpr qsizetype kAmxNameWidth = 21;
constexpr double kAmxCarrierBase = 960.0;
constexpr int kAmxTickUs = 4;

// Crestron.
constexpr int kCrestronTag = 240;
constexpr int kCrestronInfo = 241;
constexpr int kCrestronMaker = 243;
constexpr int kCrestronModel = 244;
constexpr int kCrestronRemote = 245;
constexpr int kCrestronHeaderEnd = 246; // the preview stops here
constexpr int kCrestronHeaderLast = 254;
constexpr int kCrestronCodes = 255;
// The clock below divided by 1000, so that base / divisor gives the carrier in kHz: divisor 109
// gives 38.03, stored as 38.
constexpr double kCrestronCarrierBase = 4145.146;
constexpr double kCrestronClock = 4145146.0;
// Key, divisor, the two index counts and one byte that packs the repeats (high nibble) and the
// number of timings (low nibble).
constexpr int kCrestronBlockHead = 5;

constexpr int kNameWidth = 30;
// A count from here on would turn negative in the qint16 Werte_Anzahl, so the AMX decoder refuses
// it first.
constexpr int kCountLimit = 32768; // 16-bit signed counts

// One bounds-checked view of the bytes under both decoders: every read says whether the
// bytes are there.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& data)
        : d_(data)
    {
    }
    qsizetype size() const { return d_.size(); }
    // Subtracting from the size instead of adding pos and n keeps a large n from overflowing. With
    // 10 bytes, has(8, 2) holds and has(9, 2) does not; an n above the size makes the right side
    // negative, which no valid pos can meet.
    bool has(qsizetype pos, qsizetype n) const { return pos >= 0 && n >= 0 && pos <= d_.size() - n; }
    // Only after has().
    quint8 at(qsizetype pos) const { return quint8(d_[pos]); }
    // Low byte first, as AMX stores its counts and timings: 34 12 gives 0x1234.
    quint16 le16(qsizetype pos) const { return quint16(at(pos) | at(pos + 1) << 8); }
    // High byte first, as Crestron stores its timings: 12 34 gives 0x1234.
    quint16 be16(qsizetype pos) const { return quint16(at(pos) << 8 | at(pos + 1)); }
    QByteArray mid(qsizetype pos, qsizetype n) const { return d_.mid(pos, n); }

private:
    // A reference, not a copy: the array handed in must outlive the reader.
    const QByteArray& d_;
};

// Plain ASCII only: bytes from 127 up are refused too, so accented letters drop out of AMX texts.
bool printable(quint8 b)
{
    return b >= 32 && b <= 126;
}

// The printable characters of [from, to) up to the first 0 byte.
QString printable_text(const ByteReader& r, qsizetype from, qsizetype to)
{
    QString s;
    // `to` may lie past the end of the data, because the size ends the loop as well. Unprintable
    // bytes other than 0 are skipped without ending the text: 41 07 42 00 43 gives "AB".
    for (qsizetype i = from; i < to && i < r.size(); ++i) {
        const quint8 b = r.at(i);
        if (b == 0) break;
        if (printable(b)) s.append(QChar(b));
    }
    return s;
}

// A Crestron text: CP1252 without control bytes.
QString record_text(const QByteArray& bytes)
{
    QString s = from_cp1252(bytes);
    // A 0 byte is removed here like other control characters and does not end the text, unlike in
    // printable_text.
    s.removeIf([](QChar c) { return c.unicode() < 32; });
    return s;
}

// Positions are 1-based, so callers add 1 to their byte offsets. Decoding may go on after an
// error, and later errors then leave both fields alone.
void set_error(IrImport& out, qint16 error, qint64 position)
{
    if (out.failed()) return; // the first error is the one reported
    out.IR_Import_Fehler = error;
    out.error_position = position;
}

// The AMX header texts of positions 1..73.
void amx_header(const ByteReader& r, PortHeaderTexts& t)
{
    t.Hersteller = printable_text(r, 0, kAmxMakerEnd);
    t.Fernbedienung = printable_text(r, kAmxMakerEnd, kAmxRemoteEnd);
    t.Modell = printable_text(r, kAmxRemoteEnd, kAmxModelEnd);
}

// Counts the AMX code records from `p` on that the array has no room for.
int amx_count_rest(const ByteReader& r, qsizetype p)
{
    // Steps and stops like the loop of the importer, so the count matches the records it would
    // have visited. A damaged record ends the count without an error, since none of these codes is
    // wanted.
    int n = 0;
    const qsizetype length = r.size();
    while (r.has(p, kAmxCodeHead)) {
        const int w = r.le16(p + 23);
        if (w >= kCountLimit || !r.has(p + kAmxCodeHead, 2 * qsizetype(w))) break;
        ++n;
        // A record with 10 timing values takes 35 + 20 = 55 bytes.
        p += kAmxCodeHead + 2 * qsizetype(w);
        if (p + kAmxCodeHead + 1 >= length) break;
    }
    return n;
}

} // namespace

QString ir_import_error_text(qint16 error)
{
    switch (error) {
    case kIrImportUnreadable: return QStringLiteral("Datei kann nicht gelesen werden");
    case kIrImportShortData: return QStringLiteral("Daten enden vor dem Ende eines Datensatzes");
    case kIrImportRecordLength: return QStringLiteral("Datensatzlänge kleiner als 2");
    case kIrImportCount: return QStringLiteral("Anzahl größer als 32767");
    case kIrImportNameNumber: return QStringLiteral("Namens-Nummer außerhalb der Namenstabelle");
    case kIrImportTimingIndex: return QStringLiteral("Zeit-Index außerhalb der Zeittabelle");
    case kIrImportTooManyPairs: return QStringLiteral("mehr als 8 verschiedene Timingpaare");
    default: break;
    }
    return QString();
}

IrPairResult IR_Timingdaten_umsetzen(const QByteArray& bytes, int w, IRC_Codesatz& code)
{
    const ByteReader r(bytes);
    // The count is cut to the values really present, so the reads below need no check of their
    // own.
    w = qBound(0, w, int(bytes.size() / 2));
    // IR_Timingliste: pulse and pause alternate; a final pulse alone is no pair.
    QList<IR_Timingpaar> list;
    list.reserve(w / 2);
    // With w = 5 the values 0,1 and 2,3 make two pairs and value 4 is dropped.
    for (int k = 0; k + 1 < w; k += 2) {
        // Widened before multiplying: the largest value, 65535, gives 262140 µs, far beyond 16
        // bits.
        const qint32 pulse = qint32(r.le16(2 * k)) * kAmxTickUs;
        const qint32 pause = qint32(r.le16(2 * k + 2)) * kAmxTickUs;
        list.append({pulse, pause});
    }
    return IR_Timingpaare_zuordnen(code, list, int(list.size()));
}

IrImport IR_AMXDatei_importieren(const QByteArray& file, int array_size, qint16 continuous)
{
    IrImport out;
    const ByteReader r(file);
    const qsizetype length = r.size();
    amx_header(r, out.texts);
    // The header texts are filled before this check, so even a file that is too short returns what
    // it has of them.
    if (!r.has(kAmxInfoLength, 2)) {
        // One past the length is the 1-based position of the first byte that is not there.
        set_error(out, kIrImportShortData, length + 1);
        return out;
    }
    const int info = r.le16(kAmxInfoLength);
    if (info >= kCountLimit) {
        set_error(out, kIrImportCount, kAmxInfoLength + 1);
        return out;
    }
    if (!r.has(kAmxInfoStart, info)) {
        // The part of the info text that is present is still returned along with the error.
        out.texts.Infotext = printable_text(r, kAmxInfoStart, length).left(kAmxInfoMax);
        set_error(out, kIrImportShortData, length + 1);
        return out;
    }
    // The info text keeps its printable characters, 0 bytes included among the skipped.
    QString text;
    // The limit counts the characters kept, not the bytes read, so skipped bytes do not use it up.
    for (qsizetype i = kAmxInfoStart; i < kAmxInfoStart + info && text.size() < kAmxInfoMax; ++i)
        if (printable(r.at(i))) text.append(QChar(r.at(i)));
    out.texts.Infotext = text;

    // array_size is the highest index: 0 leaves room for one code, a negative value for none.
    const int capacity = array_size >= 0 ? array_size + 1 : 0;
    // Moves on by the stated length, not by the length of the text kept, which may be shorter.
    qsizetype p = kAmxInfoStart + info;
    for (int i = 0;; ++i) {
        // i counts records, not appended codes: a record without a pair uses up a place as well.
        if (i >= capacity) {
            out.left_out += amx_count_rest(r, p);
            break;
        }
        if (!r.has(p, kAmxCodeHead)) {
            set_error(out, kIrImportShortData, length + 1);
            break;
        }
        IRC_Codesatz code;
        code.Funktions_Name = printable_text(r, p, p + kAmxNameWidth);
        code.Funktions_Nr = r.at(p + 21);
        const int w = r.le16(p + 23);
        if (w >= kCountLimit) {
            // The count sits at offset 23 of the record, hence 24 in 1-based counting.
            set_error(out, kIrImportCount, p + 24);
            break;
        }
        code.Werte_Anzahl = qint16(w);
        // A divisor of 0 leaves Frequenz at its default and avoids the division; 25 gives 38.4,
        // stored as 38.
        if (const int c = r.at(p + 30); c > 0) code.Frequenz = qint16(round_half_even(kAmxCarrierBase / c));
        const int repeats = r.at(p + 31);
        code.Wiederholungen = repeats == 255 ? continuous : qint16(repeats);
        code.Modus = 0;
        const qsizetype timing = 2 * qsizetype(w);
        // Needed before mid(), which would quietly return fewer bytes than asked for.
        if (!r.has(p + kAmxCodeHead, timing)) {
            set_error(out, kIrImportShortData, length + 1);
            break;
        }
        // Each break below leaves only the switch, so the loop goes on to the next record after
        // every outcome, a code with too many pairs included.
        switch (IR_Timingdaten_umsetzen(r.mid(p + kAmxCodeHead, timing), w, code)) {
        case IrPairResult::Ok: out.codes.append(code); break;
        case IrPairResult::NoPairs: ++out.left_out; break;
        case IrPairResult::TooManyPairs:
            // Only this code's conversion ends; it keeps what it got.
            set_error(out, kIrImportTooManyPairs, p + 1);
            out.codes.append(code);
            break;
        }
        p += kAmxCodeHead + timing;
        // Stops once at most 36 bytes remain from the next code's first byte on.
        if (p + kAmxCodeHead + 1 >= length) break;
    }
    return out;
}

bool IR_CrestronCode_auswerten(const QByteArray& content, const QList<QString>& names, int array_size, qint16 continuous,
                               qint64 position, int& anzahl, IrImport& out)
{
    const ByteReader r(content);
    qsizetype s = 0;
    while (s < r.size()) {
        // Numbers run from 1, so with array_size 3 there is room while anzahl is 0, 1 or 2.
        // Without room, blocks are only counted as left out, and a block cut short ends the record
        // without an error.
        const bool room = anzahl + 1 <= array_size;
        if (!r.has(s, kCrestronBlockHead)) {
            if (room) set_error(out, kIrImportShortData, position + s);
            return !room;
        }
        const int key = r.at(s);
        const int divisor = r.at(s + 1);
        const int b = r.at(s + 2);
        const int a = r.at(s + 3);
        // At most 15, so the 16 places of the timings array below always suffice.
        const int t = r.at(s + 4) & 0x0F;
        const int repeats = r.at(s + 4) >> 4;
        // Two bytes for each timing and one for each index: t = 4, a = 32 and b = 2 give 5 + 8 +
        // 34 = 47 bytes.
        const qsizetype block = kCrestronBlockHead + 2 * t + a + b;
        if (!r.has(s, block)) {
            if (room) set_error(out, kIrImportShortData, position + s);
            return !room;
        }
        // Counted before the block is converted, so a block that fails or has no pairs still takes
        // a number.
        ++anzahl;
        if (!room) {
            ++out.left_out;
            s += block;
            continue;
        }
        IRC_Codesatz code;
        code.Modus = 0;
        code.Funktions_Nr = qint16(key);
        // The key comes from the file and indexes the table directly; key 0 is valid and gives the
        // empty name.
        if (key >= names.size()) {
            set_error(out, kIrImportNameNumber, position + s);
            return false;
        }
        code.Funktions_Name = names[key];
        if (divisor > 0) code.Frequenz = qint16(round_half_even(kCrestronCarrierBase / divisor));
        code.Werte_Anzahl = qint16(a + b);
        code.Wiederholungen = repeats == 0 ? continuous : qint16(repeats);

        std::array<qint32, 16> timings{};
        if (divisor > 0) {
            // Timings are stored as counts of carrier periods, and this is one period in µs.
            // Divisor 109 gives about 26.3, so a stored 342 becomes 8993 µs. With divisor 0 the
            // timings stay 0.
            const double unit = divisor * 1000000.0 / kCrestronClock;
            for (int i = 0; i < t; ++i)
                timings[size_t(i)] = qint32(round_half_even(r.be16(s + kCrestronBlockHead + 2 * i) * unit));
        }
        QList<IR_Timingpaar> list;
        list.reserve(a + b);
        const qsizetype index = s + kCrestronBlockHead + 2 * t;
        for (int k = 0; k < a + b; ++k) {
            const int x = r.at(index + k);
            // Each index byte names one pair: 0x01 is the pulse timings[0] followed by the pause
            // timings[1].
            const int hi = x >> 4;
            const int lo = x & 0x0F;
            // Checked against t, not 16: places from t on hold only the initial 0 and no timing of
            // the file.
            if (hi >= t || lo >= t) {
                set_error(out, kIrImportTimingIndex, position + index + k);
                return false;
            }
            list.append({timings[size_t(hi)], timings[size_t(lo)]});
        }
        switch (IR_Timingpaare_zuordnen(code, list, int(list.size()))) {
        case IrPairResult::Ok: out.codes.append(code); break;
        case IrPairResult::NoPairs: ++out.left_out; break;
        case IrPairResult::TooManyPairs:
            set_error(out, kIrImportTooManyPairs, position + s);
            out.codes.append(code);
            // Ends the whole record, where the AMX decoder would go on with the next code; the
            // code just appended and the earlier ones stay.
            return false;
        }
        s += block;
    }
    return true;
}

IrImport IR_CrestronDatei_importieren(const QByteArray& file, int array_size, qint16 continuous)
{
    IrImport out;
    const ByteReader r(file);
    const qsizetype length = r.size();
    // IR_Crestron_Namen: names 1.. in file order, index 0 empty.
    QList<QString> names(qMax(array_size, 0) + 1);
    // The phase only moves forward, so a header type met after the first name is taken as a name
    // or as code data.
    enum class Phase { Header,
                       Names,
                       Codes } phase = Phase::Header;
    int name_count = 0;
    int anzahl = 0; // IR_Crestron_Anzahl
    qsizetype q = 0;
    while (q < length) {
        const int n = r.at(q);
        // The length includes its own byte. Refusing 0 and 1 guarantees a type byte in the content
        // and keeps q moving, without which the loop would not end.
        if (n < 2) {
            set_error(out, kIrImportRecordLength, q + 1);
            break;
        }
        if (!r.has(q + 1, n - 1)) {
            set_error(out, kIrImportShortData, length + 1);
            break;
        }
        const QByteArray content = r.mid(q + 1, n - 1);
        const int type = quint8(content[0]);
        const QByteArray rest = content.mid(1);
        if (phase == Phase::Header) {
            if (type >= kCrestronTag && type <= kCrestronHeaderLast) {
                switch (type) {
                case kCrestronTag:
                    // Upper case is used for the comparison, so a tag in small letters passes too.
                    if (rest.toUpper() != "IR") {
                        out.not_crestron = true;
                        return out;
                    }
                    break;
                case kCrestronInfo: out.texts.Infotext = record_text(rest); break;
                case kCrestronMaker: out.texts.Hersteller = record_text(rest); break;
                case kCrestronModel: out.texts.Modell = record_text(rest); break;
                case kCrestronRemote: out.texts.Fernbedienung = record_text(rest); break;
                default: break;
                }
            } else {
                // The record that ends the header is itself the first name or the start of the
                // codes, so it goes on into the check below instead of being skipped.
                phase = Phase::Names;
            }
        }
        if (phase == Phase::Names) {
            if (type == kCrestronCodes) {
                // This record only marks the change; its own content is not decoded, and code
                // blocks start with the next record.
                phase = Phase::Codes;
                anzahl = 0;
            } else if (++name_count < names.size()) {
                // The table index comes from the order in the file, not from the type byte. Names
                // beyond the table are counted but dropped.
                names[name_count] = record_text(rest).left(kNameWidth);
            }
        } else if (phase == Phase::Codes) {
            // q + 2 is the 1-based position of the content, which starts at offset q + 1. The
            // result is not used: an error ends this record only, and the next one is found by the
            // length byte.
            IR_CrestronCode_auswerten(content, names, array_size, continuous, q + 2, anzahl, out);
        }
        // Stops once the record reaches the second-to-last byte.
        if (q + n >= length - 1) break;
        q += n;
    }
    return out;
}

IrImport IR_IRTransDatei_importieren(const QString& path)
{
    Q_UNUSED(path);
    return IrImport{};
}

IrImportKind ir_import_kind(const QString& path)
{
    // Three characters are compared, so ".IR" includes its dot while "IRL" and "REM" match without
    // one.
    const QString end = trim_blanks(path).right(3).toUpper();
    if (end == QLatin1String("IRL")) return IrImportKind::Amx;
    if (end == QLatin1String(".IR")) return IrImportKind::Crestron;
    if (end == QLatin1String("REM")) return IrImportKind::IrTrans;
    return IrImportKind::None;
}

IrImport ir_import_file(const QString& path, const KorvexState& st)
{
    const QString p = trim_blanks(path);
    const IrImportKind kind = ir_import_kind(p);
    if (kind == IrImportKind::IrTrans) return IR_IRTransDatei_importieren(p);
    IrImport out;
    // An unknown ending gives an empty result without an error; the file is not opened.
    if (kind == IrImportKind::None) return out;
    // Regular files only, and no more than a code list of the format's size can take.
    const Result<QByteArray> read = read_regular_file(p, kMaxImportBytes);
    if (!read) {
        out.IR_Import_Fehler = kIrImportUnreadable;
        return out;
    }
    const QByteArray& bytes = *read;
    if (kind == IrImportKind::Amx) return IR_AMXDatei_importieren(bytes, st.ir.AMX_Array_Size, st.ir.AMX_Continuous_Repeating);
    return IR_CrestronDatei_importieren(bytes, st.ir.CRESTRON_Array_Size, st.ir.CRESTRON_Continuous_Repeating);
}

IrImportPreview ir_import_preview(IrImportKind kind, const QByteArray& file)
{
    IrImportPreview out;
    const ByteReader r(file);
    if (kind == IrImportKind::Amx) {
        PortHeaderTexts t;
        amx_header(r, t);
        out.Hersteller = t.Hersteller;
        out.Fernbedienung = t.Fernbedienung;
        out.Modell = t.Modell;
        return out;
    }
    if (kind != IrImportKind::Crestron) return out;
    const qsizetype length = r.size();
    qsizetype q = 0;
    while (q < length) {
        const int n = r.at(q);
        // A record cut off at the end of the data stops the preview quietly, and the texts found
        // so far are kept. This also covers a record cut by the kIrPreviewBytes limit.
        if (n < 2 || !r.has(q + 1, n - 1)) break;
        const int type = r.at(q + 1);
        // Header texts live only in the header records.
        if (type < kCrestronTag || type == kCrestronHeaderEnd || type > kCrestronHeaderLast) break;
        // Leaves out the length and type bytes: a tag record of length 4 gives the two letters.
        const QByteArray rest = r.mid(q + 2, n - 2);
        switch (type) {
        case kCrestronTag:
            if (rest.toUpper() != "IR") {
                out.not_crestron = true;
                return out;
            }
            break;
        case kCrestronMaker: out.Hersteller = record_text(rest); break;
        case kCrestronModel: out.Modell = record_text(rest); break;
        case kCrestronRemote: out.Fernbedienung = record_text(rest); break;
        // The info text and other header types are passed over, as the preview has no place for
        // them.
        default: break;
        }
        if (q + n >= length - 1) break;
        q += n;
    }
    return out;
}

IrImportPreview ir_import_preview_file(IrImportKind kind, const QString& path)
{
    QFile f;
    if (!open_regular_file(f, path)) return {};
    return ir_import_preview(kind, read_bounded(f, kIrPreviewBytes));
}

} // namespace kvl

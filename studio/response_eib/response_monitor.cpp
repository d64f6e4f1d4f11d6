/*
 * Carries received device bytes into the response grid and from there into the analysis fields,
 * and builds the lines that send stored codes. extract_response() cuts the bytes out of an answer
 * and response_cells() turns them into columns; teach_selection() limits the marked columns, and
 * teach_in() says which fields take the marked hex and its position. Manual entry and the byte
 * picker share shown_char() with the received bytes, so that byte 0 shows as code 1 in all three.
 */
#include "studio/response_eib/response_monitor.h"

#include "common/cp1252.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "studio/link/device_link.h"

namespace kvl {

namespace {

const QByteArray kBlockStart = QByteArrayLiteral("BIDI-RESPONSE=");
const QByteArray kBlockEnd = QByteArrayLiteral("!!!\r\n");

// Names of the bytes 0..31 in the picker.
const QStringList& control_names()
{
    // A name's position is its byte value, so the list must keep its 32 entries in this order.
    static const QStringList names =
        QStringLiteral("NUL COH STX ETX EOI ENQ ASK BEL BS HI LF VI FF CR SO SI SLE CS1 DC2 DC3 DC4 NAK SYN EIB CAN EM "
                       "SIB ESC FS GS RS US ")
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return names;
}

QString byte_hex(quint8 b)
{
    return QString::fromLatin1(QByteArray(1, char(b)).toHex().toUpper());
}

// The character a byte shows as: code 1 for 0x00.
QChar shown_char(quint8 b)
{
    return b == 0 ? QChar(char16_t(1)) : from_cp1252_char(b);
}

} // namespace

ResponseBlock extract_response(const QByteArray& answer, qint16 dev, qint16 port)
{
    ResponseBlock out;
    // The brackets are part of the search, so that port 2 is not found in "[1:23]".
    const QByteArray address = "[" + QByteArray::number(dev) + ":" + QByteArray::number(port) + "]";
    if (!answer.contains(address))
        return out;
    const qsizetype from = answer.indexOf(kBlockStart);
    // The last end marker counts, since the same five bytes may also occur within the data.
    const qsizetype to = answer.lastIndexOf(kBlockEnd);
    if (from < 0 || to < 0)
        return out;
    const qsizetype i = from + kBlockStart.size();
    // Also true for an end marker ahead of the data. With the start marker at 0 the data begin at
    // 14: an end marker at 14 gives Empty, one at 15 a single byte.
    if (i >= to) {
        out.kind = ResponseBlock::Empty;
        return out;
    }
    out.kind = ResponseBlock::Shown;
    out.bytes = answer.mid(i, qMin<qsizetype>(to - i, kResponseColumns));
    return out;
}

QList<ResponseCell> response_cells(const QByteArray& bytes)
{
    QList<ResponseCell> cells;
    const qsizetype n = qMin<qsizetype>(bytes.size(), kResponseColumns);
    cells.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = quint8(bytes[i]);
        cells.append({byte_hex(b), QString(shown_char(b))});
    }
    return cells;
}

QList<ResponseCell> manual_cells(const QString& hex)
{
    QList<ResponseCell> cells;
    // "41420" gives the columns "41", "42" and "0".
    for (qsizetype i = 0; i < hex.size() && cells.size() < kResponseColumns; i += 2) {
        const QString pair = hex.mid(i, 2);
        cells.append({pair, trim_blanks(HEX_to_ASC(pair))});
    }
    return cells;
}

QString HEX_to_ASC(const QString& hex)
{
    QString out;
    out.reserve(hex.size() / 2 + 1);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const QString pair = hex.mid(i, 2);
        if (pair == QLatin1String("20")) {
            out.append(QLatin1Char(' '));
            continue;
        }
        const quint8 b = quint8(qint32(Val(QStringLiteral("&H") + pair)) & 0xFF);
        out.append(shown_char(b));
    }
    return out;
}

QString ASC_to_HEX(const QString& text)
{
    return trim_blanks(Ascii_to_HexString(text));
}

std::optional<TeachSelection> teach_selection(int press_column, int release_column)
{
    int start = press_column;
    int end = release_column;
    // The press column stays in the marking when it is cut to five: 10 to 20 becomes 10..14, and
    // 20 to 10 becomes 16..20.
    if (end >= start) {
        end = qMin(end, start + 4);
    } else {
        if (start - end >= 5)
            end = start - 4;
        std::swap(start, end);
    }
    // Tested after the cut, so a long drag from 8 to column 0 still gives 4..8, while 3 to 0 is
    // refused.
    if (start < 1 || end > kResponseColumns)
        return std::nullopt;
    return TeachSelection{start, end};
}

std::vector<std::pair<RinField, QString>> teach_in(int level, int option3, const QString& hex, int start)
{
    const QString h = trim_blanks(hex);
    const QString pos = QString::number(start);
    switch (level) {
    case 1: return {{{RinField::FirstCheck, 0}, h}, {{RinField::Pos1, 0}, pos}};
    case 2: return {{{RinField::SecondCheck, 0}, h}, {{RinField::Pos2, 0}, pos}};
    case 3: break;
    default: return {};
    }
    // The indexes are those of kLayouts in rin_table.cpp, and both must change together. Option 4
    // takes six positions and no string, so a marking fills nothing there.
    switch (option3) {
    case 0: return {{{RinField::ThirdCheck, 0}, h}};
    case 1: return {{{RinField::ThirdCheck, 1}, h}, {{RinField::ValPos, 0}, pos}};
    case 2: return {{{RinField::ValPos, 1}, pos}};
    case 3: return {{{RinField::ThirdCheck, 2}, h}};
    case 5: return {{{RinField::ThirdCheck, 3}, h}};
    case 6: return {{{RinField::ThirdCheck, 4}, h.left(2)}};
    default: return {};
    }
}

RinField picker_field(int button)
{
    switch (button) {
    case 0: return {RinField::FirstCheck, 0};
    case 1: return {RinField::SecondCheck, 0};
    case 2: return {RinField::ThirdCheck, 0};
    case 3: return {RinField::ThirdCheck, 2};
    case 4: return {RinField::ThirdCheck, 1};
    case 5: return {RinField::ThirdCheck, 3};
    case 6: return {RinField::ThirdCheck, 4};
    default: return {};
    }
}

QString picker_text_for(const RinField& field, const QString& result)
{
    const QString t = trim_blanks(result);
    // Index 4 is the end byte of option 6, cut to one byte as in teach_in().
    return field == RinField{RinField::ThirdCheck, 4} ? t.left(2) : t;
}

QString hex_asc_entry(int value)
{
    const quint8 b = quint8(value);
    const QString name = b < 32 ? control_names().value(b) : QString(from_cp1252_char(b));
    return byte_hex(b) + QStringLiteral("  ") + name;
}

bool picker_add(PickerTexts& t, int value)
{
    // With 8 digits one more byte is taken, with 10 none. The text thus ends at five bytes, the
    // kRinCheckBytes that a record can hold.
    if (t.hex.size() > 9 || value < 0 || value > 255)
        return false;
    const quint8 b = quint8(value);
    t.hex += byte_hex(b);
    t.ascii += shown_char(b);
    return true;
}

Result<SendFile> RSC_Sendedatei_laden(const QString& path)
{
    const QString p = trim_blanks(path);
    // Every record of the file: no port limit, room for the longest table.
    Result<RscFileContent> loaded = RS_RSCDatei_laden(p, 0, 32767);
    if (!loaded)
        return Failure{with_reason(port_file_bad_text(p, kRscTag), loaded)};
    RscFileContent& load = *loaded;
    SendFile f;
    f.path = p;
    f.texts = load.texts;
    f.params = load.params;
    // Record rows start at index 1. The name is read before the row is moved away.
    for (size_t i = 1; i < load.rows.size(); ++i) {
        f.names.append(trim_blanks(load.rows[i].name().left(Port_Zeile::kNameWidth)));
        f.rows.push_back(std::move(load.rows[i]));
    }
    return f;
}

QByteArray rs_send_line(const Port_Zeile& row, const RsParameter& params, qint16 dev, qint16 port)
{
    // Lengths above the 230 stored bytes send the stored bytes.
    const QByteArray payload = row.payload();
    if (payload.isEmpty())
        return {};
    Sende_Ziel ziel;
    ziel.DevNr = dev;
    ziel.Port = port;
    ziel.Baud = params.baud;
    ziel.Data = params.data;
    ziel.Parity = params.parity;
    ziel.Stop = params.stop;
    return frame_rs_code(payload, ziel);
}

ResponseEditorOpen::ResponseEditorOpen(DeviceLink* link)
    : link_(link)
{
    // The earlier state is kept so that a nested guard puts back "open" and not "closed". A link
    // that is not null has to outlive this object.
    if (link_) {
        was_open_ = link_->response_editor_open();
        link_->set_response_editor_open(true);
    }
}

ResponseEditorOpen::~ResponseEditorOpen()
{
    if (link_)
        link_->set_response_editor_open(was_open_);
}

} // namespace kvl

/*
 * Turns measured pulse and pause times into the packet the controller replays, and reads values
 * back out of such packets. IR_Timingpaare_zuordnen condenses a list of pairs into a slot table
 * and an index string inside an IRC_Codesatz, and IR_Sendedaten_erstellen then lays that record
 * out as head plus index. The functions share no state and report refusals as enum values, which
 * the two text functions turn into messages. The builder counts bytes from 0 while the reading
 * functions count positions from 1, so p[7] is position 8.
 */
#include "studio/code_libraries/ir_packet.h"

#include "common/text_utils.h"
#include "common/vb_number.h"

#include <cmath>

namespace kvl {

// 20 µs is 2.5 units and gives 2, 28 µs is 3.5 units and gives 4. The largest count that fits is
// 65535, reached at 524280 µs.
std::optional<quint16> ir_duration_count(qint64 microseconds)
{
    if (microseconds < 1) return quint16(0);
    const double c = round_half_even(double(microseconds) / 8.0);
    if (c > 65535.0) return std::nullopt;
    return quint16(c);
}

IrPairResult IR_Timingpaare_zuordnen(IRC_Codesatz& code, const QList<IR_Timingpaar>& list, int count)
{
    count = qMin(count, int(list.size()));
    if (count <= 0) return IrPairResult::NoPairs;
    QString digits = QStringLiteral("0");
    // Working on copies leaves the code untouched when a ninth pair turns up. Slots that are not
    // filled here keep the values the code came with, and the builder writes all eight.
    std::array<qint32, kIrSlots> puls = code.Puls;
    std::array<qint32, kIrSlots> pause = code.Pause;
    puls[0] = list[0].Puls;
    pause[0] = list[0].Pause;
    int j = 0;
    for (int m = 1; m < count; ++m) {
        const IR_Timingpaar& p = list[m];
        int slot = -1;
        // Only filled slots count: an unfilled slot's zeros are no pair.
        for (int s = 0; s <= j; ++s) {
            if (puls[size_t(s)] == p.Puls && pause[size_t(s)] == p.Pause) {
                slot = s;
                break;
            }
        }
        if (slot < 0) {
            if (j + 1 >= kIrSlots) return IrPairResult::TooManyPairs;
            slot = ++j;
            puls[size_t(slot)] = p.Puls;
            pause[size_t(slot)] = p.Pause;
        }
        digits.append(QChar(u'0' + slot));
    }
    code.Puls = puls;
    code.Pause = pause;
    code.Paar_Anzahl = qint16(j + 1);

    // The repeat pause comes from the highest slot; its pause leaves the table when
    // the last pair's slot is used nowhere else (judged on the slot digits, before
    // the start form hides the first one).
    const QChar last = digits.back();
    // Microseconds to milliseconds: a pause of 40000 gives 40. The bound only protects the qint16;
    // the builder still refuses anything over 255.
    const double ms = round_half_even(double(pause[size_t(j)]) / 1000.0);
    code.Wiederholpause = qint16(qBound(-32768.0, ms, 32767.0));
    // A last digit that occurs once belongs to the newest slot, so j is the slot of the last pair
    // here.
    if (digits.count(last) == 1) code.Pause[size_t(j)] = 0;

    QString index = digits;
    if (code.Modus > 0) {
        index[0] = QLatin1Char('S');
        // Digits "0112" become "S001". A later use of slot 0 becomes '/', the character before
        // '0'.
        for (qsizetype i = 1; i < index.size(); ++i) index[i] = QChar(index[i].unicode() - 1);
    }
    // An index of 187 to 200 characters passes here but is refused by the builder as TooLong,
    // since 230 bytes less the head leave 186.
    code.Zeit_Index = index.left(kIrIndexMax);
    return IrPairResult::Ok;
}

// The packet is assigned to the result only at the very end, so every refusal returns it empty.
// Negative head values are refused as ValueTooLarge too.
IrPacketResult IR_Sendedaten_erstellen(const IRC_Codesatz& code, qint16 max_frequenz)
{
    IrPacketResult out;
    auto byte_ok = [](int v) { return v >= 0 && v <= 255; };
    const int carrier = max_frequenz >= code.Frequenz ? code.Frequenz : 0;
    if (!byte_ok(carrier) || !byte_ok(code.Modus) || !byte_ok(code.Paar_Anzahl) || !byte_ok(code.Wiederholungen) ||
        !byte_ok(code.Wiederholpause)) {
        out.error = IrPacketError::ValueTooLarge;
        return out;
    }
    const QByteArray index = trim_blanks(code.Zeit_Index).toLatin1();
    const int length = kIrHeadSize + int(index.size());
    if (length > kIrStoredMax) {
        out.error = IrPacketError::TooLong;
        return out;
    }
    QByteArray p(kIrHeadSize, '\0');
    p[2] = 6;
    p[3] = 0;
    p[4] = char(255);
    p[5] = char(255);
    p[7] = char(carrier);
    p[8] = char(code.Modus);
    for (int i = 0; i < kIrSlots; ++i) {
        const auto pause = ir_duration_count(code.Pause[size_t(i)]);
        const auto pulse = ir_duration_count(code.Puls[size_t(i)]);
        if (!pause || !pulse) {
            out.error = IrPacketError::DurationTooLong;
            return out;
        }
        // Low byte first: a pulse of 9000 µs is 1125 units, stored as 101 and 4, and ir_pulse_us
        // reads (101 + 4 * 256) * 8 = 9000 again.
        p[9 + 2 * i] = char(*pause & 0xFF);
        p[10 + 2 * i] = char(*pause >> 8);
        p[25 + 2 * i] = char(*pulse & 0xFF);
        p[26 + 2 * i] = char(*pulse >> 8);
    }
    p[41] = char(code.Paar_Anzahl);
    p[42] = char(code.Wiederholungen);
    p[43] = char(code.Wiederholpause);
    p.append(index);
    p[0] = char(length);
    p[6] = char(length - kIrHeadSize);
    // Must stay the last write, because the sum covers the index length and everything else from
    // p[2] on.
    p[1] = char(ir_checksum(p));
    out.packet = p;
    return out;
}

quint8 ir_checksum(const QByteArray& packet)
{
    unsigned sum = 0;
    for (qsizetype i = 2; i < packet.size(); ++i) sum += quint8(packet[i]);
    return quint8(sum & 0xFF);
}

QByteArray IR_Sendekopf_korrigieren(const QByteArray& packet)
{
    QByteArray p = packet;
    const char head[4] = {6, 0, char(255), char(255)};
    // A packet shorter than six bytes gets only the head bytes it has room for; it is never
    // lengthened.
    for (int i = 0; i < 4 && 2 + i < p.size(); ++i) p[2 + i] = head[i];
    if (p.size() >= 2) p[1] = char(ir_checksum(p));
    return p;
}

QString ir_packet_error_text(IrPacketError e, int length)
{
    switch (e) {
    case IrPacketError::TooLong:
        return QStringLiteral("IR-Code zu lang: %1 Bytes (max. %2) !").arg(length).arg(kIrStoredMax);
    case IrPacketError::ValueTooLarge:
        return QStringLiteral("IR-Code nicht darstellbar: ein Wert ist größer als 255 !");
    case IrPacketError::DurationTooLong:
        return QStringLiteral("IR-Code nicht darstellbar: eine Zeit ist länger als 524 ms !");
    case IrPacketError::None: break;
    }
    return QString();
}

QString ir_pair_error_text(IrPairResult r)
{
    switch (r) {
    case IrPairResult::TooManyPairs:
        return QStringLiteral("IR-Code nicht darstellbar: mehr als 8 verschiedene Timingpaare !");
    case IrPairResult::NoPairs:
        return QStringLiteral("IR-Code ohne Timingpaare !");
    case IrPairResult::Ok: break;
    }
    return QString();
}

int ir_byte(const QByteArray& packet, int position)
{
    // The quint8 cast keeps bytes above 127 from turning negative where char is signed.
    return position >= 1 && position <= packet.size() ? quint8(packet[position - 1]) : 0;
}

int ir_pulse_us(const QByteArray& packet, int slot)
{
    // Expects slot 0 to 7; slot 8 would already read the slots-in-use byte at position 42.
    return (ir_byte(packet, 26 + 2 * slot) + 256 * ir_byte(packet, 27 + 2 * slot)) * 8;
}

int ir_pause_us(const QByteArray& packet, int slot)
{
    return (ir_byte(packet, 10 + 2 * slot) + 256 * ir_byte(packet, 11 + 2 * slot)) * 8;
}

} // namespace kvl

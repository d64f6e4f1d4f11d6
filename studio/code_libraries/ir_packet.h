#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace kvl {

// IR packets: the bytes the controller's IR transmitter replays. A 44-byte head
// (length, checksum, 6 0 255 255, index length, carrier kHz, mode, eight pauses and
// eight pulses as 16-bit counts of 8 µs, slots in use, repeats, repeat pause ms) and
// one index character per (pulse, pause) pair.

constexpr int kIrHeadSize = 44;
constexpr int kIrSlots = 8;
constexpr int kIrIndexMax = 200;
// Rows store 230 bytes of a packet; longer packets are not built.
constexpr int kIrStoredMax = 230;

// One (pulse, pause) pair in microseconds.
struct IR_Timingpaar {
    qint32 Puls = 0;
    qint32 Pause = 0;
};

// One IR code in timings, between decoding and packet building.
struct IRC_Codesatz {
    QString Funktions_Name; // up to 30 characters
    qint16 Frequenz = 0;    // carrier in kHz
    qint16 Wiederholungen = 0;
    qint16 Wiederholpause = 0; // ms
    qint16 Paar_Anzahl = 0;    // slots in use
    std::array<qint32, kIrSlots> Puls{};
    std::array<qint32, kIrSlots> Pause{};
    qint16 Werte_Anzahl = 0;
    QString Zeit_Index; // up to 200 characters
    qint16 Funktions_Nr = 0;
    qint16 Modus = 0;
};

// A duration in µs as a count of 8 µs units, halves to even; below 1 µs gives 0.
// nullopt when the count does not fit 16 bits (about 524 ms).
std::optional<quint16> ir_duration_count(qint64 microseconds);

enum class IrPairResult { Ok,
                          NoPairs,     // the list holds no pair
                          TooManyPairs // a ninth distinct pair; nothing of the index was set
};

// Fills the slots, Paar_Anzahl, Wiederholpause and Zeit_Index of `code` from the first
// `count` pairs of `list`. Pairs match a filled slot only, on exact values; with Modus > 0
// the index is written in start form ("S", then each slot digit one code lower). When the
// last slot digit occurs only once the final pause becomes the repeat pause.
IrPairResult IR_Timingpaare_zuordnen(IRC_Codesatz& code, const QList<IR_Timingpaar>& list, int count);

// Why a packet was not built.
enum class IrPacketError { None,
                           TooLong,        // over 230 bytes: an index of more than 186 characters
                           ValueTooLarge,  // a head byte (carrier, mode, slots, repeats, repeat pause) over 255
                           DurationTooLong // a duration count over 65535
};

struct IrPacketResult {
    QByteArray packet; // empty when refused
    IrPacketError error = IrPacketError::None;
    bool ok() const { return error == IrPacketError::None; }
};

// Builds the packet of a code; a carrier above `max_frequenz` is written as 0.
IrPacketResult IR_Sendedaten_erstellen(const IRC_Codesatz& code, qint16 max_frequenz);
// The Pronto entry's code; the same builder.
inline IrPacketResult IR_CCF_Sendedaten_erstellen(const IRC_Codesatz& code, qint16 max_frequenz)
{
    return IR_Sendedaten_erstellen(code, max_frequenz);
}

// Positions 3..6 set to 6 0 255 255 and the checksum (position 2) summed again over
// positions 3 to the end.
QByteArray IR_Sendekopf_korrigieren(const QByteArray& packet);

// Sum of the bytes from position 3 (1-based) to the end, modulo 256.
quint8 ir_checksum(const QByteArray& packet);

// The message of a refusal (German; no language text exists for these).
QString ir_packet_error_text(IrPacketError e, int length = 0);
QString ir_pair_error_text(IrPairResult r);

// Reading a stored packet (positions from 1; 0 when the packet is shorter).
int ir_byte(const QByteArray& packet, int position);
// Pulse and pause of slot i in µs.
int ir_pulse_us(const QByteArray& packet, int slot);
int ir_pause_us(const QByteArray& packet, int slot);

} // namespace kvl

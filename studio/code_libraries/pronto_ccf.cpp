/*
 * Turns the text of a Pronto raw code into an IR code record and the packet to store, or into a
 * message number that explains the refusal. The evaluation checks the column layout and the
 * leading word, reads the carrier and the pair counts, converts the bursts to microseconds and
 * hands them to the pair matching and then to the packet builder. The result keeps the error
 * values from which the message text is made later.
 */
#include "studio/code_libraries/pronto_ccf.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/vb_number.h"

namespace kvl {

namespace {

constexpr double kPeriodFactor = 4145.146; // kHz × carrier period word
constexpr double kBurstFactor = 4.145146;  // carrier periods to µs: × N / this

// The word that starts at character `pos` (from 1): two hex bytes, high first.
int word_at(const QString& text, qsizetype pos)
{
    // A position outside the text gives 0, so a word past the end reads as 0 instead of failing.
    // "006E" is 0 × 256 + 110 = 110.
    const auto pair = [&text](qsizetype p) {
        if (p < 1 || p > text.size()) return 0;
        return int(Val(QStringLiteral("&H") + text.mid(p - 1, 2))) & 0xFF;
    };
    return pair(pos) * 256 + pair(pos + 2);
}

// Works on a copy of the result, so the code and the error values gathered so far stay available
// to the message text.
CcfResult refused(CcfResult r, int message)
{
    r.row = 0;
    r.message = message;
    r.packet.clear();
    return r;
}

} // namespace

QString ccf_filtered(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\r' || u == '\n' || u == ' ' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F'))
            out.append(c);
        else if (u >= 'a' && u <= 'f')
            out.append(QChar(u - 'a' + 'A'));
    }
    return out;
}

CcfResult IR_CCFDaten_auswerten(const QString& input, int row, const QString& name, const QString& repeats,
                                qint16 max_frequenz)
{
    CcfResult r;
    QString t = input;
    qsizetype start = t.indexOf(QLatin1Char('0')) + 1; // 0: none
    // Leading blanks are cut and the evaluation starts at character 1; other text in front of the
    // first zero then fails one of the two checks below.
    if (start > 1) {
        t = ltrim_blanks(t);
        start = 1;
    }
    const qsizetype len = t.size();
    // Characters 5, 10, 15 and so on must be blanks. This runs before the test for "0000", so a
    // shifted text gets message 4 even when that word is missing too.
    for (qsizetype p = start - 1; p <= len; p += 5) {
        if (p >= 1 && p < len && t[p - 1] != QLatin1Char(' ')) return refused(r, 4);
    }
    if (start < 1 || t.mid(start - 1, 4) != QLatin1String("0000")) return refused(r, 1);

    r.code = IRC_Codesatz{};
    r.code.Funktions_Name = trim_blanks(name);
    const int n = word_at(t, start + 5);
    // A period word from 8000 hex is no carrier this entry can take.
    if (max_frequenz <= 0 || n >= 0x8000 || kPeriodFactor / max_frequenz > n) return refused(r, 2);
    r.code.Frequenz = qint16(round_half_even(kPeriodFactor / n));
    // Four leading words and k pairs make 10k + 19 characters: two pairs give 39, and 3.9 - 2 =
    // 1.9 rounds to 2. The length thus counts the pairs independently of the two count words
    // compared below.
    const double g = round_half_even(double(len) / 10.0 - 2.0);
    const int once = word_at(t, start + 10);
    const int again = word_at(t, start + 15);
    r.code.Modus = once == 0 ? 0 : 3;
    r.code.Wiederholungen = to_int16(Val(repeats)).value_or(0);
    if (g <= 0) return refused(r, 3);
    if (g != double(once + again)) return refused(r, 5);

    const int pairs = int(g);
    QList<IR_Timingpaar> list;
    list.reserve(pairs);
    for (int m = 0; m < pairs; ++m) {
        const int on = word_at(t, start + 20 + 10 * qsizetype(m));
        const int off = word_at(t, start + 25 + 10 * qsizetype(m));
        // An on count of 342 with n = 109 becomes 342 × 109 / 4.145146 = 8993 µs.
        list.append(IR_Timingpaar{qint32(round_half_even(double(on) * n / kBurstFactor)),
                                  qint32(round_half_even(double(off) * n / kBurstFactor))});
    }
    r.pair_error = IR_Timingpaare_zuordnen(r.code, list, pairs);
    if (r.pair_error != IrPairResult::Ok) return refused(r, 6);
    const IrPacketResult packet = IR_CCF_Sendedaten_erstellen(r.code, max_frequenz);
    if (!packet.ok()) {
        r.packet_error = packet.error;
        return refused(r, 6);
    }
    r.packet = packet.packet;
    r.row = row;
    r.message = 0;
    return r;
}

QString ccf_message_title()
{
    return text(480, QStringLiteral("CCF-Data"));
}

QString ccf_message_text(const CcfResult& r)
{
    switch (r.message) {
    case 1:
        return text(479, QStringLiteral("keine RAW-Data Kennung !")) + QLatin1Char('\n') + text(263, QStringLiteral("Start")) +
               QStringLiteral("= 0000 ...");
    case 2: return text(481, QStringLiteral("Trägerfrequenz zu hoch !"));
    case 3: return text(482, QStringLiteral("keine Timingdaten vorhanden !"));
    case 4:
        return text(483, QStringLiteral("4-er Kolonnen Fehler !")) + QStringLiteral("\r\n") + text(486, QStringLiteral("Beispiel")) +
               QStringLiteral(": 0000 006E 0001 0009 005B ...");
    case 5:
        return text(484, QStringLiteral("Datenfehler")) + QStringLiteral(": \r\n") +
               text(485, QStringLiteral("CCF-Datenzähler ergeben inkorrekte Gesamtlänge"));
    case 6: {
        // Message 6 covers two stages. A pair error is looked at first because the packet builder
        // is not reached after one.
        if (r.pair_error != IrPairResult::Ok) return ir_pair_error_text(r.pair_error);
        const int length = kIrHeadSize + int(trim_blanks(r.code.Zeit_Index).size());
        return ir_packet_error_text(r.packet_error, length);
    }
    default: break;
    }
    return QString();
}

} // namespace kvl

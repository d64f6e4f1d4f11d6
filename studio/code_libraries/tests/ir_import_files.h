#pragma once
// AMX and Crestron import files built from small byte tables (tests and the benchmark).
#include <QByteArray>
#include <QList>

namespace kvl::test {

// A text field of a fixed width, 0-padded (cut when longer).
inline QByteArray zero_padded(const QByteArray& text, int width)
{
    QByteArray b = text.left(width);
    b.append(QByteArray(width - b.size(), '\0'));
    return b;
}

inline void append_le16(QByteArray& b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

// One AMX code record: name (21), key, -, count, -, divisor, repeats, -, values.
struct AmxCode {
    QByteArray name = "Power";
    int key = 1;
    int divisor = 25; // 960 / 25 = 38.4 -> 38 kHz
    int repeats = 4;
    QList<int> values; // in 4 µs units, pulse and pause alternating
    int count = -1;    // the count field; -1: the number of values
};

inline QByteArray amx_code(const AmxCode& c)
{
    QByteArray b = zero_padded(c.name, 21);
    b.append(char(c.key));
    b.append('\0');
    append_le16(b, c.count < 0 ? int(c.values.size()) : c.count);
    b.append(QByteArray(5, '\0'));
    b.append(char(c.divisor));
    b.append(char(c.repeats));
    b.append(QByteArray(3, '\0'));
    for (int v : c.values) append_le16(b, v);
    return b;
}

// The worked example's timings in 4 µs units: (9000, 4500), (560, 560), (560, 1688),
// (560, 560), (560, 40000) µs.
inline QList<int> amx_example_values()
{
    return {2250, 1125, 140, 140, 140, 422, 140, 140, 140, 10000};
}

// An AMX file: maker (31), remote (21), model (21), info length, info, codes.
inline QByteArray amx_file(const QByteArray& maker, const QByteArray& remote, const QByteArray& model,
                           const QByteArray& info, const QList<QByteArray>& codes, int info_length = -1)
{
    QByteArray b = zero_padded(maker, 31) + zero_padded(remote, 21) + zero_padded(model, 21);
    append_le16(b, info_length < 0 ? int(info.size()) : info_length);
    b.append(info);
    for (const QByteArray& c : codes) b.append(c);
    return b;
}

// A Crestron record: length byte (the whole record), then the content.
inline QByteArray crestron_record(const QByteArray& content)
{
    return char(content.size() + 1) + content;
}
inline QByteArray crestron_text(int type, const QByteArray& text)
{
    return crestron_record(char(type) + text);
}

// One Crestron code block: name number, divisor, B, A, repeats and t, t timings (big
// endian), A + B index bytes (high nibble pulse, low nibble pause).
struct CrestronBlock {
    int key = 1;
    int divisor = 109; // 4145.146 / 109 = 38.03 -> 38 kHz
    int repeats = 2;
    QList<int> timings;
    QByteArray index;
    int t = -1; // the timing count field; -1: the number of timings
};

inline QByteArray crestron_block(const CrestronBlock& k)
{
    const int n = int(k.index.size());
    const int b_count = n / 2;
    QByteArray b;
    b.append(char(k.key));
    b.append(char(k.divisor));
    b.append(char(b_count));
    b.append(char(n - b_count));
    b.append(char((k.repeats << 4) | ((k.t < 0 ? int(k.timings.size()) : k.t) & 0x0F)));
    for (int v : k.timings) {
        b.append(char((v >> 8) & 0xFF));
        b.append(char(v & 0xFF));
    }
    b.append(k.index);
    return b;
}

// A Crestron file: tag "IR", info, maker, model, remote, 246, the names, the marker
// and one code record per entry of `code_records` (each the blocks back to back).
inline QByteArray crestron_file(const QList<QByteArray>& names, const QList<QByteArray>& code_records,
                                const QByteArray& tag = "IR")
{
    QByteArray b = crestron_text(240, tag) + crestron_text(241, "Info") + crestron_text(243, "Acme") +
                   crestron_text(244, "TV 5") + crestron_text(245, "RC 9") + crestron_text(246, "");
    for (const QByteArray& n : names) b.append(crestron_text(1, n));
    b.append(crestron_record(QByteArray(1, char(255))));
    for (const QByteArray& r : code_records) b.append(crestron_record(r));
    return b;
}

} // namespace kvl::test

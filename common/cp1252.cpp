#include "common/cp1252.h"

namespace kvl {

namespace {
// 0x80..0x9F; the five unassigned codes map to the C1 code point of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

int encode(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u) return 0x80 + i;
    return -1;
}
} // namespace

QChar from_cp1252_char(unsigned char b)
{
    if (b >= 0x80 && b < 0xA0) return QChar(kHigh[b - 0x80]);
    return QChar(char16_t(b));
}

char to_cp1252_char(QChar c)
{
    const int v = encode(c.unicode());
    return v < 0 ? '?' : char(v);
}

QByteArray to_cp1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        out.append(to_cp1252_char(c));
    }
    return out;
}

QString from_cp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    const char* s = bytes.data();
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i)
        d[i] = from_cp1252_char(static_cast<unsigned char>(s[i]));
    return out;
}

} // namespace kvl

/*
 * Blank handling for fixed-width text, and a tolerant number reader for command lines. The trim
 * functions share is_pad(), so a blank and a NUL both count as padding, while the two overloads
 * that strip a whole line remove blanks alone. Nothing keeps state, and each function returns a
 * new value and leaves its input unchanged.
 */
#include "common/text_utils.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {
inline bool is_pad(QChar c)
{
    return c == QLatin1Char(' ') || c.unicode() == 0;
}
} // namespace

QString trim_blanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && is_pad(s[b])) ++b;
    while (e > b && is_pad(s[e - 1])) --e;
    return s.mid(b, e - b);
}

QString rtrim_blanks(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && is_pad(s[e - 1])) --e;
    return s.left(e);
}

QString ltrim_blanks(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && is_pad(s[b])) ++b;
    return s.mid(b);
}

QString menu_text(const QString& name)
{
    QString t = name;
    return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString fixed_width(const QString& s, int width)
{
    if (width <= 0) return QString();
    if (s.size() >= width) return s.left(width);
    return s + QString(width - s.size(), QLatin1Char(' '));
}

QByteArray Zeile_Leerzeichen_entfernen(const QByteArray& line)
{
    // The result can't be longer than the input, so one allocation of that size is enough, and
    // truncate() drops the unwritten tail.
    QByteArray out(line.size(), Qt::Uninitialized);
    char* o = out.data();
    const char* s = line.constData();
    qsizetype n = 0;
    for (qsizetype i = 0; i < line.size(); ++i)
        if (s[i] != ' ')
            o[n++] = s[i];
    out.truncate(n);
    return out;
}

QString Zeile_Leerzeichen_entfernen(const QString& line)
{
    QString out = line;
    out.remove(QLatin1Char(' '));
    return out;
}

namespace {
bool is_skipped_in_number(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}
} // namespace

double line_number(QByteArrayView text, qsizetype pos, qsizetype width)
{
    const char* s = text.data();
    const qsizetype n = text.size();
    if (pos < 0)
        pos = 0;
    // A pos at or behind the end leaves nothing to read, so the result is 0.
    const qsizetype end = width < 0 ? n : std::min(n, pos + width);
    qsizetype i = pos;
    auto skip = [&] {
        while (i < end && is_skipped_in_number(s[i]))
            ++i;
    };
    skip();
    bool negative = false;
    if (i < end && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    // Summing in a double keeps a long run of digits from overflowing an integer; skip() before
    // each digit makes "1 2" read as 12.
    double whole = 0;
    for (;;) {
        skip();
        if (i < end && s[i] >= '0' && s[i] <= '9') {
            whole = whole * 10 + (s[i] - '0');
            ++i;
        } else {
            break;
        }
    }
    if (i < end && s[i] == '.') {
        ++i;
        int first = -1;
        bool rest = false;
        for (;;) {
            skip();
            if (i < end && s[i] >= '0' && s[i] <= '9') {
                if (first < 0)
                    first = s[i] - '0';
                else if (s[i] != '0')
                    rest = true;
                ++i;
            } else {
                break;
            }
        }
        // Only the first fraction digit and whether a later one is nonzero matter: 2.5 gives 2,
        // 3.5 gives 4 and 2.51 gives 3. The sign is applied afterwards, so -2.5 gives -2.
        if (first > 5 || (first == 5 && rest) || (first == 5 && std::fmod(whole, 2.0) == 1.0))
            whole += 1;
    }
    return negative ? -whole : whole;
}

} // namespace kvl

#include "common/text_utils.h"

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

QString fixed_width(const QString& s, int width)
{
    if (width <= 0) return QString();
    if (s.size() >= width) return s.left(width);
    return s + QString(width - s.size(), QLatin1Char(' '));
}

} // namespace kvl

/*
 * Converts text to numbers, doubles to narrower integers and numbers to text by VB rules. Val
 * drops blanks, hands "&" prefixes to radix_value and otherwise copies the leading number into an
 * ASCII buffer for std::from_chars. The conversions that return an optional round through
 * round_half_even first, and the text functions share vb_digits with 15 or 7 digits. No state is
 * kept between calls; only the floating-point rounding mode is changed for a moment.
 */
#include "common/vb_number.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kvl {

namespace {

bool skipped(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// "&H..." / "&O...": 16-bit when it fits four hex digits (as VB), else 32-bit.
double radix_value(const QString& s, int base)
{
    quint64 v = 0;
    bool any = false;
    for (QChar c : s) {
        int d;
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') d = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f') d = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F') d = u - 'A' + 10;
        else break;
        if (d >= base) break;
        any = true;
        // At most 0xFFFFFFFF goes into each multiplication, so v cannot wrap its 64 bits.
        v = v * quint64(base) + quint64(d);
        if (v > 0xFFFFFFFFull) return double(v); // overflow: plain magnitude
    }
    if (!any) return 0;
    // Taken as signed: &HFFFF gives -1 and &H8000 gives -32768, while &H10000 goes on to the
    // 32-bit case and gives 65536.
    if (v <= 0xFFFF) return double(qint16(quint16(v)));
    return double(qint32(quint32(v)));
}

} // namespace

double Val(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!skipped(c)) s.append(c);

    if (s.size() >= 2 && s[0] == QLatin1Char('&')) {
        const QChar k = s[1].toUpper();
        if (k == QLatin1Char('H')) return radix_value(s.mid(2), 16);
        if (k == QLatin1Char('O')) return radix_value(s.mid(2), 8);
        return 0;
    }

    std::string num;
    qsizetype i = 0;
    // Past the end this yields 0, which is no digit, sign or point, so the loops below need no
    // length check.
    const auto at = [&](qsizetype k) -> char16_t { return k < s.size() ? s[k].unicode() : 0; };
    // A leading plus is consumed but not copied, since std::from_chars rejects it.
    if (at(i) == '+' || at(i) == '-') {
        if (at(i) == '-') num += '-';
        ++i;
    }
    bool digits = false;
    while (at(i) >= '0' && at(i) <= '9') {
        num += char(at(i));
        ++i;
        digits = true;
    }
    if (at(i) == '.') {
        num += '.';
        ++i;
        while (at(i) >= '0' && at(i) <= '9') {
            num += char(at(i));
            ++i;
            digits = true;
        }
    }
    if (!digits) return 0;
    if (at(i) == 'e' || at(i) == 'E') {
        // A separate index and buffer keep an incomplete exponent out of num: "12e+" gives 12.
        qsizetype j = i + 1;
        std::string ex = "e";
        if (at(j) == '+' || at(j) == '-') {
            ex += char(at(j));
            ++j;
        }
        bool ed = false;
        while (at(j) >= '0' && at(j) <= '9') {
            ex += char(at(j));
            ++j;
            ed = true;
        }
        if (ed) num += ex;
    }
    double v = 0;
    const char* b = num.data();
    const char* e = b + num.size();
    const auto r = std::from_chars(b, e, v, std::chars_format::general);
    // std::from_chars leaves v unchanged in this case, so the result is derived from the text:
    // "1e400" gives infinity, "1e-400" gives 0.
    if (r.ec == std::errc::result_out_of_range) {
        // Huge exponents overflow, tiny ones underflow.
        const bool neg = num[0] == '-';
        // The minus is searched from the exponent on, so the sign of "-1e400" does not make it
        // count as tiny.
        const auto epos = num.find('e');
        const bool tiny = epos != std::string::npos && num.find('-', epos) != std::string::npos;
        if (tiny) return neg ? -0.0 : 0.0;
        return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (r.ec != std::errc()) return 0;
    return v;
}

// std::nearbyint obeys the current rounding mode, so the mode is set to nearest when needed and
// put back afterwards. 2.5 gives 2, 3.5 gives 4.
double round_half_even(double v)
{
    if (!std::isfinite(v)) return v;
    const int mode = std::fegetround();
    if (mode == FE_TONEAREST) return std::nearbyint(v);
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(mode);
    return r;
}

std::optional<qint16> to_int16(double v)
{
    // NaN fails both range comparisons below and would otherwise reach the cast.
    if (std::isnan(v)) return std::nullopt;
    const double r = round_half_even(v);
    // Tested after rounding: 32767.4 fits as 32767, but 32767.5 becomes 32768 and gives nullopt.
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return qint16(r);
}

std::optional<qint32> to_int32(double v)
{
    if (std::isnan(v)) return std::nullopt;
    const double r = round_half_even(v);
    if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return qint32(r);
}

qint32 saturated_int32(double v)
{
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return std::numeric_limits<qint32>::min();
    if (v >= 2147483647.0) return std::numeric_limits<qint32>::max();
    return qint32(v);
}

namespace {
// %G with the given significant digits, then "0." -> "." as VB prints it.
QString vb_digits(double v, int precision)
{
    // -0.0 also compares equal to 0 and so loses its sign here.
    if (v == 0) return QStringLiteral("0");
    QString s = QString::asprintf("%.*G", precision, v);
    if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0."))) s.remove(1, 1);
    return s;
}
} // namespace

QString number_text(double v)
{
    return vb_digits(v, 15);
}

QString number_format(double v)
{
    const QString s = number_text(v);
    return s.startsWith(QLatin1Char('-')) ? s : QLatin1Char(' ') + s;
}

QString number_text_single(float v)
{
    // 0.1f widened to double is about 0.10000000149; seven digits bring it back to ".1".
    return vb_digits(double(v), 7);
}

QString number_format_single(float v)
{
    const QString s = number_text_single(v);
    return s.startsWith(QLatin1Char('-')) ? s : QLatin1Char(' ') + s;
}

int twips_to_pixels(double twips)
{
    // Halves go to the even pixel: 37.5 twips are 2.5 pixels and give 2. What does not fit ends at
    // the limit on its side.
    const auto r = to_int32(twips / kTwipsPerPixel);
    if (r) return *r;
    return twips < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

double pixels_to_twips(int pixels)
{
    return double(pixels) * kTwipsPerPixel;
}

} // namespace kvl

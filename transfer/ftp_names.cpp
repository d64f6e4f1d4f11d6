/*
 * Converts between the names and replies of the server and the forms used locally. The two byte
 * and text functions are a pair: one marks each invalid byte with a code unit from 0xDC80 to
 * 0xDCFF, the other turns it back into that byte. Both, and the download path, rely on the same
 * test to recognise such a mark. The remaining functions check or take apart single texts, and
 * none keeps any state between calls.
 */
#include "transfer/ftp_names.h"

#include "common/project_files.h"
#include "common/utilities.h"

#include <QStringList>

namespace kvl {

QString FTP_RemoteFileName(const QString& name, bool kvl_option)
{
    if (!kvl_option) return name;
    const qsizetype us = name.indexOf(QLatin1Char('_'));
    QString rest = us < 0 ? name : name.mid(us + 1);
    // A rest of exactly 12 characters stays whole. The last 4 are taken by count and not from the
    // dot, so "LONGFILENAME.HTML" becomes "LONGFILEHTML".
    if (rest.size() > 12) rest = rest.left(8) + rest.right(4);
    return rest;
}

QString ftp_download_prefix(const QString& file_pattern)
{
    const QString p = file_pattern.trimmed();
    QString prefix;
    // Only the last "*" is removed; "a*b*" leaves "a*b", which the check below turns into an empty
    // prefix.
    if (p.endsWith(QLatin1Char('*'))) {
        prefix = p.left(p.size() - 1);
    } else {
        const qsizetype us = p.indexOf(QLatin1Char('_'));
        prefix = us < 0 ? QString() : p.left(us + 1);
    }
    for (const QChar c : prefix)
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QLatin1Char(';') || c.unicode() < 0x20)
            return {};
    return prefix;
}

bool ftp_name_is_safe_local(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

namespace {

constexpr char16_t kByteStandIn = 0xDC00; // + the byte (0x80..0xFF)

bool is_byte_stand_in(const QString& text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    // The look at the unit before keeps real characters apart from marks: U+1F480 is stored as
    // D83D DC80, and its second half must not be read as byte 0x80.
    return u >= kByteStandIn + 0x80 && u <= kByteStandIn + 0xFF && (i == 0 || !text[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at bytes[i] (1..4), 0 when there is none.
int utf8_sequence(const QByteArray& bytes, qsizetype i)
{
    // Reading past the end gives 0, which is no continuation byte, so a sequence cut off at the
    // end is reported as invalid.
    const auto b = [&](qsizetype k) { return k < bytes.size() ? uchar(bytes[k]) : 0; };
    const auto tail = [&](qsizetype k) { return (b(k) & 0xC0) == 0x80; };
    const uchar c = b(i);
    if (c < 0x80) return 1;
    // Bytes 0x80 to 0xC1 match no branch and give 0: they are continuation bytes or could only
    // start overlong forms.
    if (c >= 0xC2 && c <= 0xDF) return tail(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const uchar c1 = b(i + 1);
        // No overlong form, no surrogate.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return 0;
        return tail(i + 1) && tail(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const uchar c1 = b(i + 1);
        // After 0xF0 a low second byte would be an overlong form; after 0xF4 a high one would pass
        // U+10FFFF.
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return 0;
        return tail(i + 1) && tail(i + 2) && tail(i + 3) ? 4 : 0;
    }
    return 0;
}

} // namespace

QString ftp_text_from_bytes(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int n = utf8_sequence(bytes, i);
        // Just one byte is consumed, so decoding picks up again at the very next one: the bytes 42
        // E4 72 become "B", U+DCE4 and "r".
        if (n == 0) {
            out += QChar(char16_t(kByteStandIn + uchar(bytes[i])));
            ++i;
            continue;
        }
        out += QString::fromUtf8(bytes.constData() + i, n);
        i += n;
    }
    return out;
}

QByteArray ftp_bytes_from_text(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype run = 0; // start of the text not yet written
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!is_byte_stand_in(text, i)) continue;
        // The text before a mark is written as UTF-8 first and the mark apart from it, because
        // toUtf8() would replace a lone surrogate and lose the byte.
        out += QStringView(text).mid(run, i - run).toUtf8();
        out += char(text[i].unicode() - kByteStandIn);
        run = i + 1;
    }
    out += QStringView(text).mid(run).toUtf8();
    return out;
}

QString ftp_download_path(const QString& local_folder, const QString& prefix, const QString& remote_name)
{
    // Both checks count: ".." alone is refused by the first, though "12_.." would pass the second,
    // which in turn covers what the prefix brings in.
    if (!ftp_name_is_safe_local(remote_name) || !ftp_name_is_safe_local(prefix + remote_name)) return {};
    QString name = prefix + remote_name;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (is_byte_stand_in(name, i)) name[i] = QChar::ReplacementCharacter;
    return listed_entry(local_folder, name);
}

bool ftp_argument_is_safe(const QString& argument)
{
    // A line break ends an FTP command, so one inside an argument would make the server read the
    // rest as another command.
    for (const QChar c : argument)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0) return false;
    return true;
}

std::optional<FtpPassiveAddress> parse_pasv_reply(const QString& reply)
{
    const qsizetype open = reply.indexOf(QLatin1Char('('));
    if (open < 0) return std::nullopt;
    const qsizetype close = reply.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0) return std::nullopt;
    const QStringList fields = reply.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    if (fields.size() != 6) return std::nullopt;
    int n[6];
    for (int i = 0; i < 6; ++i) {
        const QString f = fields[i].trimmed();
        bool ok = false;
        n[i] = f.toInt(&ok);
        // toInt() also accepts a sign, so the first character must be a digit; "+5" is refused,
        // and so is a field of more than three characters.
        if (!ok || f.isEmpty() || f.size() > 3 || !f[0].isDigit() || n[i] < 0 || n[i] > 255) return std::nullopt;
    }
    FtpPassiveAddress a;
    a.host = QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
    // The port's high byte comes first: 19 and 137 give 19 * 256 + 137 = 5001. The largest value,
    // 65535, just fits.
    a.port = quint16(n[4] * 256 + n[5]);
    if (a.port == 0) return std::nullopt;
    return a;
}

std::optional<QString> parse_pwd_reply(const QString& reply)
{
    const qsizetype open = reply.indexOf(QLatin1Char('"'));
    if (open < 0) return std::nullopt;
    QString path;
    for (qsizetype i = open + 1; i < reply.size(); ++i) {
        if (reply[i] != QLatin1Char('"')) {
            path.append(reply[i]);
            continue;
        }
        // A doubled quote adds one quote and the extra step skips its second half: "/a""b" in the
        // reply gives the path /a"b.
        if (i + 1 < reply.size() && reply[i + 1] == QLatin1Char('"')) {
            path.append(QLatin1Char('"'));
            ++i;
            continue;
        }
        // An empty pair of quotes returns an empty path, which differs from the missing value
        // given when no closing quote is found.
        return path;
    }
    return std::nullopt;
}

} // namespace kvl

/*
 * Builds the command lines sent to the controller and judges the text that comes back. Commands
 * with variable parts go through line(), which converts them to code page 1252 and adds the CR LF
 * that ends a line. In the other direction answer_text turns received bytes into trimmed text,
 * which the HALLO tests and block_answer then examine.
 */
#include "transfer/maintenance_lines.h"

#include "common/cp1252.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"

namespace kvl {

namespace {

QByteArray line(const QString& text)
{
    return to_cp1252(text) + QByteArrayLiteral("\r\n");
}

bool is_space(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

QByteArray hallo_line()
{
    return QByteArrayLiteral("HALLO\r\n");
}

QByteArray get_version_line(const QString& dev)
{
    return line(QStringLiteral("GET VERSION[") + dev + QLatin1Char(']'));
}

QByteArray ftp_del_line(const QString& dev, const QString& target_path)
{
    return line(QStringLiteral("FTP_DEL [") + dev + QStringLiteral("] NAME=") + target_path);
}

QByteArray ftp_append_line(const QString& dev, const QString& target_path, const QByteArray& block)
{
    return line(QStringLiteral("FTP_APPEND [") + dev + QStringLiteral("] NAME=") + target_path + QStringLiteral(" !") +
                Ascii_to_HexString(block));
}

QByteArray reboot_line(const QString& dev)
{
    return line(QStringLiteral("REBOOT[") + dev + QLatin1Char(']'));
}

QByteArray reboot_cable_line()
{
    return QByteArrayLiteral("REBOOT\r\n");
}

// Has a blank before the bracket, unlike reboot_line: "REBOOT [7]" against "REBOOT[7]".
QByteArray reboot_firmware_line(const QString& dev)
{
    return line(QStringLiteral("REBOOT [") + dev + QLatin1Char(']'));
}

bool contains_after_first(const QString& answer, const QString& needle)
{
    // The search starts at index 1, so "[7] HALLO BACK" passes while a match at the very start
    // does not count.
    return answer.indexOf(needle, 1) >= 1;
}

bool hallo_answer_ok(const QString& answer)
{
    return contains_after_first(answer, QStringLiteral("HALLO BACK"));
}

bool firmware_hallo_ok(const QString& answer, const QString& dev_text)
{
    // Device text "7" demands "[7] HALLO BACK"; a value of 0 or less accepts the reply of any
    // device.
    const QString expected = Val(dev_text) > 0 ? QLatin1Char('[') + dev_text + QStringLiteral("] HALLO BACK")
                                               : QStringLiteral("HALLO BACK");
    return answer.contains(expected);
}

BlockAnswer block_answer(const QString& answer)
{
    // Several lines collected in one receive: the newest is the answer.
    const QStringList lines = answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString last;
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty())
            last = l;
    qsizetype i = 0;
    const qsizetype n = last.size();
    auto skip_spaces = [&] {
        while (i < n && is_space(last[i]))
            ++i;
    };
    skip_spaces();
    // An optional "[n]" prefix of the answering device.
    if (i < n && last[i] == QLatin1Char('[')) {
        qsizetype j = i + 1;
        while (j < n && last[j].isDigit())
            ++j;
        // Without the closing bracket i stays on "[", and the result is None.
        if (j < n && last[j] == QLatin1Char(']')) {
            i = j + 1;
            skip_spaces();
        }
    }
    if (i >= n)
        return BlockAnswer::None;
    // Only the first letter decides, and case matters: "[7] OK" is Done. LinkTransfer ignores None
    // and keeps waiting.
    if (last[i] == QLatin1Char('O'))
        return BlockAnswer::Done;
    if (last[i] == QLatin1Char('E'))
        return BlockAnswer::Failed;
    return BlockAnswer::None;
}

QString answer_text(const QByteArray& answer)
{
    return trim_blanks(from_cp1252(answer));
}

} // namespace kvl

#include "common/line_queue.h"

#include <cstring>

namespace kvl {

QList<QByteArray> LineFramer::feed(const QByteArray& data)
{
    // Scans the data where it stands: only the lines and an unfinished tail are copied, so a
    // large piece without line ends costs one pass and no copy of itself.
    QList<QByteArray> lines;
    const char* p = data.constData();
    const qsizetype n = data.size();
    // Where the next `c` from `from` on stands, n when none does.
    const auto next = [p, n](char c, qsizetype from) {
        const void* at = from < n ? std::memchr(p + from, c, size_t(n - from)) : nullptr;
        return at ? qsizetype(static_cast<const char*>(at) - p) : n;
    };
    qsizetype start = 0;
    qsizetype lf = next('\n', 0);
    qsizetype tilde = next('~', 0);
    while (qMin(lf, tilde) < n) {
        const qsizetype i = qMin(lf, tilde);
        if (i == lf)
            lf = next('\n', i + 1);
        else
            tilde = next('~', i + 1);
        QByteArray line; // the rest of earlier data goes before the first line
        line.swap(rest_);
        line.reserve(line.size() + i + 3 - start);
        line.append(p + start, i + 1 - start);
        start = i + 1;
        take_line(lines, line);
    }
    const qsizetype tail = n - start;
    if (max_rest_ >= 0 && rest_.size() + tail > max_rest_) {
        rest_.clear();
        ++overflows_;
    } else if (tail > 0) {
        rest_.append(p + start, tail);
    }
    return lines;
}

void LineFramer::take_line(QList<QByteArray>& lines, QByteArray& line) const
{
    const bool tilde = line.endsWith('~');
    if (ends_ == Ends::CrLf) {
        if (tilde) {
            line.chop(1);
            line.append("\r\n");
        }
        lines.append(line);
    } else if (tilde) {
        lines.append(line);
    } else {
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
}

int LineFramer::take_overflows()
{
    const int n = overflows_;
    overflows_ = 0;
    return n;
}

bool LineQueue::push(const QByteArray& line)
{
    if (line.size() > capacity_ - used_) return false;
    lines_.push_back(line);
    used_ += line.size();
    return true;
}

std::optional<QByteArray> LineQueue::pop()
{
    if (lines_.empty()) return std::nullopt;
    QByteArray line = std::move(lines_.front());
    lines_.pop_front();
    used_ -= line.size();
    return line;
}

void LineQueue::clear()
{
    lines_.clear();
    used_ = 0;
}

} // namespace kvl

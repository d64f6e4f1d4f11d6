#include "common/line_queue.h"

namespace kvl {

QList<QByteArray> LineFramer::feed(const QByteArray& data)
{
    QList<QByteArray> lines;
    rest_.append(data);
    qsizetype start = 0;
    for (qsizetype i = 0; i < rest_.size(); ++i) {
        const char c = rest_[i];
        if (ends_ == Ends::CrLf && (c == '\n' || c == '~')) {
            lines.append(c == '\n' ? rest_.mid(start, i + 1 - start) : rest_.mid(start, i - start) + "\r\n");
            start = i + 1;
        } else if (c == '\n') {
            qsizetype end = i;
            if (end > start && rest_[end - 1] == '\r') --end;
            if (end > start) lines.append(rest_.mid(start, end - start));
            start = i + 1;
        } else if (c == '~') {
            lines.append(rest_.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    rest_.remove(0, start);
    if (max_rest_ >= 0 && rest_.size() > max_rest_) {
        rest_.clear();
        ++overflows_;
    }
    return lines;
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

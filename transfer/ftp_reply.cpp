/*
 * Turns the bytes of the control connection into numbered replies. feed collects bytes in partial_
 * until a line is complete, take_line decides whether that line stands alone, opens a multi-line
 * reply or belongs to the open one, and take hands out finished replies in order. After a failure
 * feed ignores its input until reset.
 */
#include "transfer/ftp_reply.h"

namespace kvl {

namespace {

// The code of a line that begins with three digits (first 1..5), else 0.
int line_code(const QByteArray& line)
{
    if (line.size() < 3) return 0;
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9') return 0;
    if (line[0] < '1' || line[0] > '5') return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

FtpReply make_reply(int code, const QList<QByteArray>& lines)
{
    FtpReply r;
    r.code = code;
    r.text = QString::fromUtf8(lines.join("\r\n"));
    return r;
}

} // namespace

QString FtpReply::first_line() const
{
    const qsizetype end = text.indexOf(QLatin1Char('\r'));
    return end < 0 ? text : text.left(end);
}

void FtpReplyAssembler::feed(const QByteArray& bytes)
{
    if (failed_) return;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0) {
            // An unfinished line waits here for the next chunk. Its length is checked too, so a
            // stream without LF cannot grow it without end.
            partial_.append(bytes.constData() + start, bytes.size() - start);
            if (partial_.size() > kMaxLine) failed_ = true;
            return;
        }
        partial_.append(bytes.constData() + start, lf - start);
        start = lf + 1;
        // Tested on the joined line, so a CR that ended the previous chunk is dropped as well.
        if (partial_.endsWith('\r')) partial_.chop(1);
        if (partial_.size() > kMaxLine) {
            failed_ = true;
            return;
        }
        take_line(partial_);
        partial_.clear();
        if (failed_) return;
    }
}

void FtpReplyAssembler::take_line(const QByteArray& line)
{
    const int code = line_code(line);
    // A line of just three digits counts as "ddd ".
    const char sep = line.size() > 3 ? line[3] : ' ';
    if (open_code_ != 0) {
        lines_.append(line);
        open_size_ += line.size() + 2;
        if (open_size_ > kMaxReply) {
            failed_ = true;
            return;
        }
        // After "230-Hello" a line "220 x" or "230-more" is only collected; "230 Done" ends the
        // reply.
        if (code == open_code_ && sep == ' ') {
            ready_.push_back(make_reply(open_code_, lines_));
            lines_.clear();
            open_code_ = 0;
            open_size_ = 0;
        }
        return;
    }
    if (code == 0) {
        // Not a reply: kept for the log only.
        ready_.push_back(make_reply(0, {line}));
        return;
    }
    if (sep == '-') {
        open_code_ = code;
        lines_ = {line};
        open_size_ = line.size() + 2;
        return;
    }
    ready_.push_back(make_reply(code, {line}));
}

FtpReply FtpReplyAssembler::take()
{
    // An empty queue gives code 0, just like a line that is no reply, so ask has_reply() first.
    if (ready_.empty()) return {};
    FtpReply r = std::move(ready_.front());
    ready_.pop_front();
    return r;
}

void FtpReplyAssembler::reset()
{
    partial_.clear();
    lines_.clear();
    open_code_ = 0;
    open_size_ = 0;
    ready_.clear();
    failed_ = false;
}

} // namespace kvl

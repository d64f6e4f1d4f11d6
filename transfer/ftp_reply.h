#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <deque>

namespace kvl {

// One reply of the control connection (single or multi-line).
struct FtpReply {
    int code = 0; // 100..599; 0 for a line that is no reply (logged only)
    QString text; // every line as received, joined by CR LF, without the last line end

    bool preliminary() const { return code >= 100 && code < 200; }
    bool final() const { return code >= 200 && code < 600; }
    // Two- or three-hundreds: the command went through.
    bool positive() const { return code >= 200 && code < 400; }
    bool negative() const { return code >= 400 && code < 600; }
    // The first line, which the codes 227 and 257 carry their data in.
    QString first_line() const;
};

// Cuts the byte stream of the control connection into replies as they arrive:
// lines end at LF (a CR before it is dropped), "ddd-" opens a multi-line reply
// that the first line beginning "ddd " with the same code closes. Chunks may
// hold several replies or part of one; every reply comes out once, in order.
class FtpReplyAssembler {
public:
    static constexpr qsizetype kMaxLine = 16 * 1024;
    static constexpr qsizetype kMaxReply = 256 * 1024;

    void feed(const QByteArray& bytes);
    bool has_reply() const { return !ready_.empty(); }
    FtpReply take();
    // A line or reply beyond the limits: the stream is not an FTP server's.
    bool failed() const { return failed_; }
    void reset();

private:
    void take_line(const QByteArray& line);

    QByteArray partial_;
    QList<QByteArray> lines_; // the multi-line reply under way
    int open_code_ = 0;
    qsizetype open_size_ = 0;
    std::deque<FtpReply> ready_;
    bool failed_ = false;
};

} // namespace kvl

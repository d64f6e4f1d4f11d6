#pragma once
#include <QByteArray>
#include <QList>
#include <deque>
#include <optional>

namespace kvl {

// Splits a byte stream into lines: LF ends a line (a CR before it is dropped),
// and so does "~" (kept at the end of the line). Empty lines are not returned.
// With CrLf ends a line keeps its LF (and a CR before it), a "~" is replaced by CR LF and
// empty lines are returned too.
// The unfinished rest is capped at max_rest bytes: a longer rest is dropped whole.
class LineFramer {
public:
    enum class Ends { Strip,
                      CrLf };
    explicit LineFramer(int max_rest = 4096, Ends ends = Ends::Strip)
        : max_rest_(max_rest), ends_(ends) { }
    // Appends data and returns the complete lines found.
    QList<QByteArray> feed(const QByteArray& data);
    const QByteArray& rest() const { return rest_; }
    void clear() { rest_.clear(); }
    // Number of rest overflows since the last call (each dropped whole).
    int take_overflows();

private:
    // A whole line with its end ("~" or LF) as this framer hands it on.
    void take_line(QList<QByteArray>& lines, QByteArray& line) const;

    QByteArray rest_;
    int max_rest_;
    Ends ends_;
    int overflows_ = 0;
};

// Bounded line queue: never overwrites unread text. A line that does not fit
// is refused whole (push returns false).
class LineQueue {
public:
    explicit LineQueue(qsizetype capacity_bytes)
        : capacity_(capacity_bytes) { }
    bool push(const QByteArray& line);
    std::optional<QByteArray> pop();
    bool empty() const { return lines_.empty(); }
    qsizetype size_bytes() const { return used_; }
    qsizetype count() const { return qsizetype(lines_.size()); }
    qsizetype capacity() const { return capacity_; }
    void clear();

private:
    std::deque<QByteArray> lines_;
    qsizetype used_ = 0;
    qsizetype capacity_;
};

} // namespace kvl

#pragma once
#include <QString>

namespace kvl {

// The FTP window's protocol log: each entry is appended as CR LF and the entry;
// beyond 6000 characters the text is cut to its last 4000.
class FtpProtocolLog {
public:
    static constexpr int kLimit = 6000;
    static constexpr int kKeep = 4000;

    void append(const QString& entry);
    const QString& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    QString text_;
};

// Progress label texts: "Status= 2048 / 2500" and, while a listing arrives, "Liste= 512".
QString ftp_status_label(qint64 done, qint64 total);
QString ftp_listing_label(qint64 chunk_bytes);

} // namespace kvl

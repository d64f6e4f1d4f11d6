/*
 * Keeps the protocol text within its limit and formats two progress labels.
 */
#include "transfer/ftp_log.h"

#include "common/language.h"

namespace kvl {

void FtpProtocolLog::append(const QString& entry)
{
    text_ += QStringLiteral("\r\n") + entry;
    // Cutting to well below the limit means a cut happens only now and then; the oldest entry kept
    // may lose its beginning.
    if (text_.size() > kLimit) text_ = text_.right(kKeep);
}

QString ftp_status_label(qint64 done, qint64 total)
{
    return QStringLiteral("Status= %1 / %2").arg(done).arg(total);
}

QString ftp_listing_label(qint64 chunk_bytes)
{
    return text(269, QStringLiteral("Liste")) + QStringLiteral("= ") + QString::number(chunk_bytes);
}

} // namespace kvl

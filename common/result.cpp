/*
 * Puts failure texts together: a file's full path before what went wrong, or a message above its
 * reason.
 */
#include "common/result.h"

#include <QDir>
#include <QFileInfo>

namespace kvl {

Failure file_failure(const QString& path, const QString& what, const QString& system_text)
{
    // A relative path is resolved against the current directory at the time of the call.
    QString reason = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + QStringLiteral(": ") + what;
    if (!system_text.isEmpty())
        reason += QStringLiteral(" (") + system_text + QLatin1Char(')');
    return Failure{reason};
}

QString with_reason(const QString& message, const QString& reason)
{
    if (reason.isEmpty())
        return message;
    return message + QLatin1Char('\n') + reason;
}

} // namespace kvl

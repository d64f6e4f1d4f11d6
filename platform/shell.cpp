#include "platform/shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace kvl {

namespace {
std::function<bool(const QString&)>& open_handler()
{
    static std::function<bool(const QString&)> h;
    return h;
}
} // namespace

void set_shell_open_handler(std::function<bool(const QString&)> handler)
{
    open_handler() = std::move(handler);
}

bool shell_open(const QString& file_or_url)
{
    // A file that exists is opened by its name as it stands (a blank at its end belongs to it);
    // other text is trimmed as typed.
    const bool file = !file_or_url.trimmed().isEmpty() && QFileInfo::exists(file_or_url);
    const QString s = file ? file_or_url : file_or_url.trimmed();
    if (s.isEmpty())
        return false;
    if (open_handler())
        return open_handler()(s);
    QUrl url;
    if (QFileInfo::exists(s))
        url = QUrl::fromLocalFile(QFileInfo(s).absoluteFilePath());
    else
        url = QUrl::fromUserInput(s);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

bool start_program(const QString& program, const QStringList& arguments, qint64* pid)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments, QString(), pid);
}

QString program_in_folder(const QString& folder, const QString& name)
{
    QString base = name.trimmed();
    if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        base.chop(4);
    const QDir dir(folder);
    for (const QString& candidate : {base, base.toLower()}) {
        const QFileInfo fi(dir.filePath(candidate));
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    return dir.absoluteFilePath(base.toLower());
}

} // namespace kvl

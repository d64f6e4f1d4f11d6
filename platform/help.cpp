/*
 * Looks up a topic's HTML page in the help folder by name, ignoring case, and hands its full path
 * to shell_open().
 */
#include "platform/help.h"

#include "platform/shell.h"

#include <QDir>

namespace kvl {

QString help_page(const QString& help_folder, const QString& topic)
{
    const QString wanted = topic.trimmed() + QStringLiteral(".html");
    if (topic.trimmed().isEmpty() || wanted.contains(QLatin1Char('/')) || help_folder.isEmpty())
        return {};
    const QDir dir(help_folder);
    // Names are compared one by one because the file system may heed case: "projekt" finds
    // "Projekt.html".
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(name);
    }
    return {};
}

QString help_page(const QString& help_folder, int context)
{
    return help_page(help_folder, QString::number(context));
}

HelpResult show_help(const QString& help_folder, const QString& topic)
{
    const QString page = help_page(help_folder, topic);
    if (page.isEmpty())
        return HelpResult::NoPage;
    return shell_open(page) ? HelpResult::Shown : HelpResult::NotOpened;
}

} // namespace kvl

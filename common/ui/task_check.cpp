#include "common/ui/task_check.h"

#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "platform/single_instance.h"
#include "platform/sound.h"

#include <QApplication>
#include <QCoreApplication>

namespace kvl {

void install_widget_beep()
{
    set_beep_handler([] { QApplication::beep(); });
}

SingleInstance* Task_Check(const QString& title, const QString& message_suffix, const QString& program,
                           QWidget* parent)
{
    install_widget_beep();
    const QString wanted = trim_blanks(title);
    QString name = program.trimmed();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = wanted;
    auto* guard = new SingleInstance(name, QCoreApplication::instance());
    if (guard->acquire())
        return guard;
    delete guard;
    PromptService::message(parent, wanted + message_suffix, QStringLiteral("Program <Taskcheck>"),
                           QMessageBox::Information);
    return nullptr;
}

} // namespace kvl

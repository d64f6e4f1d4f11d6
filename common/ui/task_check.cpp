/*
 * Decides at start whether this instance may run, by a guard that one instance holds or by a
 * registry of shown captions. Each check creates an object owned by the application, so a granted
 * claim can last until the application object goes; a refused one is deleted, the user is told,
 * and null is returned. The application object must therefore exist before either check is called.
 */
#include "common/ui/task_check.h"

#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "platform/instance_registry.h"
#include "platform/single_instance.h"
#include "platform/sound.h"

#include <QApplication>
#include <QCoreApplication>

namespace kvl {

void install_widget_beep()
{
    set_beep_handler([] { QApplication::beep(); });
}

namespace {
void refuse(QWidget* parent, const QString& title, const QString& suffix)
{
    PromptService::message(parent, title + suffix, QStringLiteral("Program <Taskcheck>"), QMessageBox::Information);
}
} // namespace

SingleInstance* Task_Check(const QString& title, const QString& message_suffix, const QString& program,
                           QWidget* parent)
{
    install_widget_beep();
    const QString wanted = trim_blanks(title);
    QString name = program.trimmed();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    // The title is the last resort, so the guard still gets a name when neither the caller nor the
    // application supplies one.
    if (name.isEmpty())
        name = wanted;
    auto* guard = new SingleInstance(name, QCoreApplication::instance());
    if (guard->acquire())
        return guard;
    // The failed guard is removed before the message opens, not after the user has answered it.
    delete guard;
    refuse(parent, wanted, message_suffix);
    return nullptr;
}

InstanceRegistry* Task_Check_Caption(const QString& title, const QString& program, const QString& message_suffix,
                                     QWidget* parent)
{
    install_widget_beep();
    const QString wanted = title.trimmed();
    auto* registry = new InstanceRegistry(program, QCoreApplication::instance());
    // Without a usable registry the check cannot be made: the program runs unregistered.
    if (registry->register_unless(wanted, wanted) != InstanceRegistry::Result::Refused)
        return registry;
    delete registry;
    refuse(parent, wanted, message_suffix);
    return nullptr;
}

} // namespace kvl

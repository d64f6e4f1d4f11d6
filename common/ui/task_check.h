#pragma once
#include <QString>

class QWidget;

namespace kvl {

class InstanceRegistry;
class SingleInstance;

// Task_Check: the single-instance check of a program. Holds the guard of
// `program` (per user) for the rest of the process and returns it; when another
// instance holds it, shows `title` followed by `message_suffix` (information
// icon, title "Program <Taskcheck>") through the prompt service and returns
// nullptr: the caller ends the program. `title` is trimmed; an empty `program`
// takes the application name.
SingleInstance* Task_Check(const QString& title,
                           const QString& message_suffix = QStringLiteral(" already is loaded !"),
                           const QString& program = QString(), QWidget* parent = nullptr);

// The designer's text of the same message.
inline const QString kTaskCheckDesignerSuffix = QStringLiteral(" be allready loaded !");

// The designer's check: it may run several times, but not while another instance shows
// the caption `title` (trimmed, case ignored). Registers this instance with that caption
// in the per-user registry of `program` and returns the registration (the caller reports
// each later caption; without a usable registry it stays unregistered); otherwise shows `title` + `message_suffix` like Task_Check and
// returns nullptr.
InstanceRegistry* Task_Check_Caption(const QString& title, const QString& program,
                                     const QString& message_suffix = kTaskCheckDesignerSuffix,
                                     QWidget* parent = nullptr);

// Routes kvl::beep() to the desktop's beep (QApplication::beep). Task_Check does this too.
void install_widget_beep();

} // namespace kvl

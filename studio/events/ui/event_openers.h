#pragma once
#include "studio/events/ui/events_context.h"

#include <QString>

class QWidget;

namespace kvl {

// What the studio's main window opens for a system's macros, e-mails, variables, relays, inputs
// and radio remotes. Every window is modal and works on the hand-over values of ctx.events.

// The editors; `file` is read when the window shows ("" = new data), `new_file` only handed on.
void open_macro_editor(EventsContext& ctx, QWidget* parent, const QString& file = {}, const QString& new_file = {});
void open_email_editor(EventsContext& ctx, QWidget* parent, const QString& file = {}, const QString& new_file = {});
// The lists of Makro_System_Nr: the chosen file's name (without folder), or "" when cancelled.
QString open_macro_list(EventsContext& ctx, QWidget* parent);
QString open_email_list(EventsContext& ctx, QWidget* parent);

// The commands of the system's property page for the device `dev`. Each returns true when the
// project counts as changed afterwards (an editor was shown or a file deleted).
bool new_macro(EventsContext& ctx, QWidget* parent, qint16 dev);          // first free number
bool edit_macro(EventsContext& ctx, QWidget* parent, qint16 dev);         // list, then editor
bool macro_from_library(EventsContext& ctx, QWidget* parent, qint16 dev); // under the first free number
bool delete_macro(EventsContext& ctx, QWidget* parent, qint16 dev);       // list, question 250
bool new_email(EventsContext& ctx, QWidget* parent, qint16 dev);
bool edit_email(EventsContext& ctx, QWidget* parent, qint16 dev);
bool email_from_library(EventsContext& ctx, QWidget* parent, qint16 dev);
bool delete_email(EventsContext& ctx, QWidget* parent, qint16 dev); // list, question 249

// Start and end macro ("<dev>_START.mac", "<dev>_END.mac"; numbers 32001 and 32002).
enum class SystemMacro { Start,
                         End };
// Creates the header-only file when missing, opens the editor on it, and removes the file
// again when it still holds no row.
bool edit_system_macro(EventsContext& ctx, QWidget* parent, qint16 dev, SystemMacro which);
bool delete_system_macro(EventsContext& ctx, QWidget* parent, qint16 dev, SystemMacro which);
// A library macro in the editor; "in Projekt" stores it as the start or end macro.
bool system_macro_from_library(EventsContext& ctx, QWidget* parent, qint16 dev, SystemMacro which);

// Variable names of the device `dev` ("Liste bearbeiten"): Makro_System_Nr and Email_System_Nr
// become dev, VariableCount the system's number of variables (catalogue key "103").
void open_variable_names(EventsContext& ctx, QWidget* parent, qint16 dev, int variable_count);
// Relay names of a relay port: RelaisCount the port's number of relays, RelaisFile its port file
// ("<dev>_<port>.out", ".in" in the IN mode), the device number for the print-out.
void open_relay_names(EventsContext& ctx, QWidget* parent, const QString& relais_count, const QString& relais_file,
                      qint16 dev);
// Input and radio events of the device `dev` with the two numbers of catalogue key "202" / "201".
// False when the numbers do not suit (the message was shown, no editor).
bool open_input_events(EventsContext& ctx, QWidget* parent, qint16 dev, qint16 push_count, qint16 release_count);
bool open_radio_events(EventsContext& ctx, QWidget* parent, qint16 dev, qint16 push_count, qint16 release_count);

} // namespace kvl

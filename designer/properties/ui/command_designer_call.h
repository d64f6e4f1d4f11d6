#pragma once
#include <QString>

class QWidget;

namespace kvl {

struct PandrelState;

// Shows the command-syntax designer modally for a property dialog: the caller's line (trimmed),
// at most 100 characters back, the folder of the reference studio project and the panel's
// device number. Returns the built line trimmed; "" when the user cancelled. The window is
// unloaded when it returns, so the next showing starts afresh.
QString run_command_designer(PandrelState& st, const QString& line, qint16 device_number, QWidget* parent);

} // namespace kvl

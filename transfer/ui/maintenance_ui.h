#pragma once
#include <QString>

#include "transfer/link_exchange.h"
#include "transfer/link_transfer.h"

class QProgressBar;
class QWidget;

namespace kvl {

// Pieces shared by the maintenance windows.

// A notice of a maintenance model as a message box; an empty title is the program's title.
void show_notice(QWidget* parent, const QString& text, const QString& title, NoticeIcon icon);
// The restart question (beep; 137, 138, title 139); true for Yes.
bool ask_restart(QWidget* parent);
// A bar with an empty range is shown empty.
void show_bar(QProgressBar* bar, const BarValue& value);
// Centres a window on the screen it is on.
void centre_on_screen(QWidget* window);

} // namespace kvl

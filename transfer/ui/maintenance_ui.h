#pragma once
#include <QDialog>
#include <QString>
#include <functional>

#include "transfer/link_exchange.h"
#include "transfer/link_transfer.h"

class QLabel;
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
// A bold caption (window titles and step headings).
QLabel* heading_label(const QString& caption, QWidget* parent);
// The red status line of a connection check.
QLabel* status_label(QWidget* parent);

// The frame of a maintenance window: modal, centred on the screen when first shown.
// Abbrechen, Escape and the frame's close box end in reject(), which stops the window's work.
class MaintenanceDialog : public QDialog {
    Q_OBJECT
public:
    void reject() override;

protected:
    MaintenanceDialog(QWidget* parent, const QString& object_name, const QString& title, bool close_box = true);
    // Stops the model: nothing more is sent.
    virtual void stop() { }
    void showEvent(QShowEvent* e) override;
    // The restart question after a finished run: Yes runs `restart` and closes the window,
    // No puts the focus on `stay`.
    void offer_restart(const std::function<void()>& restart, QWidget* stay);

private:
    bool centred_ = false;
};

} // namespace kvl

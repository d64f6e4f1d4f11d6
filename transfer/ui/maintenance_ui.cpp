/*
 * Supplies the shared behaviour of the maintenance windows: message boxes, progress bars, two
 * label styles and the dialog base class. The base class leads every way of closing it handles
 * through reject(), which calls the derived window's stop() before the dialog ends.
 */
#include "transfer/ui/maintenance_ui.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>
#include <limits>

#include "common/language.h"
#include "common/vb_number.h"
#include "common/ui/prompt.h"
#include "platform/sound.h"

namespace kvl {

void show_notice(QWidget* parent, const QString& text, const QString& title, NoticeIcon icon)
{
    QMessageBox::Icon i = QMessageBox::Information;
    if (icon == NoticeIcon::Exclamation)
        i = QMessageBox::Warning;
    else if (icon == NoticeIcon::Critical)
        i = QMessageBox::Critical;
    PromptService::message(parent, text, title.isEmpty() ? QStringLiteral("Kavelo Studio") : title, i);
}

bool ask_restart(QWidget* parent)
{
    // "Nein" preselected: a stray Enter must not restart a live controller.
    beep();
    return PromptService::ask(parent,
                              text(137, QStringLiteral("System jetzt Neustarten ?")) + QLatin1Char('\n') +
                                  text(138, QStringLiteral("Für ca. 10 Sekunden wird die Verbindung dann "
                                                           "unterbrochen!")),
                              text(139, QStringLiteral("System-Neustart")), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Question, QMessageBox::No) == QMessageBox::Yes;
}

void show_bar(QProgressBar* bar, const BarValue& v)
{
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    // An empty range must not reach the bar as 0..0, which QProgressBar shows as a running busy
    // display; 0 of 1 gives a still, empty bar.
    if (v.maximum <= 0) {
        bar->setRange(0, 1);
        bar->setValue(0);
        return;
    }
    // The bar counts in int, so larger totals are clipped. With a maximum of 3000000000 and a
    // value of 2500000000 both become 2147483647 and the bar is already full.
    bar->setRange(0, int(std::min(v.maximum, kMax)));
    bar->setValue(int(std::clamp<qint64>(v.value, 0, std::min(v.maximum, kMax))));
}

void centre_on_screen(QWidget* w)
{
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    // frameGeometry() includes the title bar and borders, and move() places that same outer frame.
    QRect frame = w->frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    w->move(frame.topLeft());
}

QLabel* heading_label(const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* status_label(QWidget* parent)
{
    auto* l = new QLabel(parent);
    QPalette red = l->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(red);
    l->setMinimumWidth(twips_to_pixels(3000));
    return l;
}

// CustomizeWindowHint switches off the default title bar buttons, so the close box appears only
// when asked for. Escape reaches reject() either way.
MaintenanceDialog::MaintenanceDialog(QWidget* parent, const QString& object_name, const QString& title,
                                     bool close_box)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          (close_box ? Qt::WindowCloseButtonHint : Qt::WindowType(0)))
{
    setObjectName(object_name);
    setWindowTitle(title);
    setModal(true);
}

// The model is stopped first, so it is quiet before exec() returns to the caller.
void MaintenanceDialog::reject()
{
    stop();
    QDialog::reject();
}

void MaintenanceDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first show centres; a window hidden and shown again keeps the place the user gave
    // it.
    if (!centred_) {
        centred_ = true;
        centre_on_screen(this);
    }
}

// The restart has to be given before reject(), which stops the model. Closing this way makes
// exec() return Rejected even after a successful run.
void MaintenanceDialog::offer_restart(const std::function<void()>& restart, QWidget* stay)
{
    if (ask_restart(this)) {
        restart();
        reject();
        return;
    }
    stay->setFocus();
}

} // namespace kvl

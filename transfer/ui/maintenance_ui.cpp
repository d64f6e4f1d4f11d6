#include "transfer/ui/maintenance_ui.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>
#include <limits>

#include "common/language.h"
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
    beep();
    return PromptService::ask(parent,
                              text(137, QStringLiteral("System jetzt Neustarten ?")) + QLatin1Char('\n') +
                                  text(138, QStringLiteral("Für ca. 10 Sekunden wird die Verbindung dann "
                                                           "unterbrochen!")),
                              text(139, QStringLiteral("System-Neustart")), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Question) == QMessageBox::Yes;
}

void show_bar(QProgressBar* bar, const BarValue& v)
{
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    if (v.maximum <= 0) {
        bar->setRange(0, 1);
        bar->setValue(0);
        return;
    }
    bar->setRange(0, int(std::min(v.maximum, kMax)));
    bar->setValue(int(std::clamp<qint64>(v.value, 0, std::min(v.maximum, kMax))));
}

void centre_on_screen(QWidget* w)
{
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    QRect frame = w->frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    w->move(frame.topLeft());
}

} // namespace kvl

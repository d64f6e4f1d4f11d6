#include "common/ui/first_paint.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace kvl {

namespace {
// A window is drawn when the expose or update request that painted its widgets has been
// handled (the widgets' paint events and the flush). The probe hands such events to the
// window itself and reports once one of them painted a widget.
class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && watched->isWidgetType()) {
            painted_ = true;
            return false;
        }
        const bool draws = e->type() == QEvent::Expose || e->type() == QEvent::UpdateRequest;
        if (!draws || delivering_ || !watched->isWindowType())
            return false;
        delivering_ = true;
        watched->event(e);
        delivering_ = false;
        if (painted_) {
            std::fputs("first paint\n", stdout);
            std::fflush(stdout);
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return true;
    }

private:
    bool delivering_ = false;
    bool painted_ = false;
};
} // namespace

void report_first_paint_when_asked()
{
    static bool installed = false;
    if (installed || !qApp || qEnvironmentVariableIsEmpty("KVL_REPORT_FIRST_PAINT"))
        return;
    installed = true;
    qApp->installEventFilter(new FirstPaintProbe(qApp));
}

} // namespace kvl

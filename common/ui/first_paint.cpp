#include "common/ui/first_paint.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace kvl {

namespace {
class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && watched->isWidgetType()) {
            std::fputs("first paint\n", stdout);
            std::fflush(stdout);
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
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

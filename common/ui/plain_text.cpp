#include "common/ui/plain_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

namespace kvl {

PlainTextLabels::PlainTextLabels()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool PlainTextLabels::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Polish)
        if (auto* label = qobject_cast<QLabel*>(watched); label && label->textFormat() == Qt::AutoText)
            label->setTextFormat(Qt::PlainText);
    return false;
}

} // namespace kvl

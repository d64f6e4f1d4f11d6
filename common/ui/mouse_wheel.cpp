#include "common/ui/mouse_wheel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace kvl {

namespace {

constexpr int kNotch = 120;

// Watches the application's wheel events for the one window with wheel support.
class WheelFilter : public QObject {
public:
    WheelFilter(QWidget* form, const QList<QAbstractItemView*>& grids)
        : form_(form)
    {
        for (QAbstractItemView* g : grids)
            grids_ << g;
        qApp->installEventFilter(this);
    }
    ~WheelFilter() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

    QAbstractItemView* grid_of(QWidget* w) const
    {
        for (const auto& g : grids_)
            if (g && (w == g || g->isAncestorOf(w)))
                return g;
        return nullptr;
    }

    QAbstractItemView* focused_grid() const
    {
        if (!form_)
            return nullptr;
        QWidget* focus = form_->focusWidget();
        if (!focus || !(focus == form_ || form_->isAncestorOf(focus)))
            return nullptr;
        return grid_of(focus);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel || !form_ || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w != form_ && !form_->isAncestorOf(w))
            return false;
        if (!focused_grid()) {
            // The grids scroll only while they have the focus; other controls keep their wheel.
            return grid_of(w) != nullptr;
        }
        auto* we = static_cast<QWheelEvent*>(e);
        pending_ += we->angleDelta().y();
        const int notches = pending_ / kNotch; // whole notches, towards zero
        pending_ -= notches * kNotch;
        if (notches != 0)
            MouseWheel_Scroll(notches, we->modifiers(), we->position().toPoint(), form_);
        return true;
    }

private:
    QPointer<QWidget> form_;
    QList<QPointer<QAbstractItemView>> grids_;
    int pending_ = 0;
};

QPointer<WheelFilter>& active_filter()
{
    static QPointer<WheelFilter> f;
    return f;
}

} // namespace

void MouseWheel_Hook_an(QWidget* form, const QList<QAbstractItemView*>& grids)
{
    MouseWheel_Hook_aus();
    if (!form)
        return;
    QList<QAbstractItemView*> found = grids;
    if (found.isEmpty())
        for (QAbstractItemView* v : form->findChildren<QAbstractItemView*>())
            if (v->objectName().startsWith(QLatin1String("LWPathFileBox")))
                found << v;
    // Owned by the form: closing the form ends the support as well.
    active_filter() = new WheelFilter(form, found);
    active_filter()->setParent(form);
}

void MouseWheel_Hook_aus()
{
    delete active_filter().data();
    active_filter() = nullptr;
}

bool MouseWheel_aktiv()
{
    return !active_filter().isNull();
}

void MouseWheel_Scroll(int notches, Qt::KeyboardModifiers, QPoint, QWidget* form)
{
    WheelFilter* f = active_filter();
    if (!f || !form || notches == 0)
        return;
    QAbstractItemView* view = f->focused_grid();
    if (!view || !view->model())
        return;
    if (view->verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        QScrollBar* sb = view->verticalScrollBar();
        sb->setValue(sb->value() - notches); // the scroll bar keeps it in range
        return;
    }
    const QModelIndex top = view->indexAt(QPoint(1, 1));
    if (!top.isValid())
        return;
    const int rows = view->model()->rowCount(top.parent());
    const int target = qBound(0, top.row() - notches, rows - 1);
    view->scrollTo(view->model()->index(target, top.column(), top.parent()), QAbstractItemView::PositionAtTop);
}

} // namespace kvl

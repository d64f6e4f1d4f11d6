#include "common/ui/screen_fit.h"

#include "platform/window_place.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace kvl {

namespace {

const QString kFitScrollName = QStringLiteral("kvl_fit_scroll");

// A window the rule places: a top-level window the window system shows as one (menus, pop-up
// lists and tool tips are placed by Qt next to what opened them).
bool fitted_window(const QWidget* w)
{
    if (!w || !w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

bool frameless(const QWidget* w)
{
    const Qt::WindowFlags f = w->windowFlags();
    return f.testFlag(Qt::FramelessWindowHint) || f.testFlag(Qt::X11BypassWindowManagerHint)
           || w->windowType() == Qt::SplashScreen;
}

bool left_to_the_window_manager(const QWidget* w)
{
    return w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

QMargins frame_of(const QWidget* w)
{
    const QRect inner = w->geometry();
    const QRect outer = w->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// The window manager's usual frame where no window of the program has one yet: a title bar, a thin
// border and a grip below, as the common themes draw them (a guess on the large side only leaves a
// little room unused; a window framed larger is fitted again once framed).
QMargins usual_frame(const QWidget* window)
{
    const int title = std::max(window->style()->pixelMetric(QStyle::PM_TitleBarHeight),
                               window->fontMetrics().height() + 12);
    return QMargins(2, title + 2, 2, 6);
}

// The widgets an item of a layout shows, with everything inside them.
void widgets_of(QLayoutItem* item, QList<QWidget*>& out)
{
    if (QWidget* w = item->widget()) {
        out.append(w);
        out.append(w->findChildren<QWidget*>());
    } else if (QLayout* l = item->layout()) {
        for (int i = 0; i < l->count(); ++i)
            widgets_of(l->itemAt(i), out);
    }
}

// A row of the window's buttons (its ok/cancel row, a button box, a command line with its buttons):
// it holds a button and no list, table or text area, and is low enough to stay in view.
bool closing_row(QLayoutItem* item, int room_height)
{
    if (!item || item->spacerItem() || item->minimumSize().height() > room_height / 3)
        return false;
    QList<QWidget*> widgets;
    widgets_of(item, widgets);
    bool button = false;
    for (QWidget* w : widgets) {
        if (qobject_cast<QAbstractScrollArea*>(w))
            return false;
        button = button || (!w->isHidden() && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QDialogButtonBox*>(w)));
    }
    return button;
}

// Puts the window's content into a scroll area, so that the window can be made smaller than its
// content and every control stays reachable; its menu bar and its closing row stay outside.
QScrollArea* wrap_in_scroll_area(QWidget* window, const QSize& room)
{
    if (auto* done = window->findChild<QScrollArea*>(kFitScrollName, Qt::FindDirectChildrenOnly))
        return done;
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        if (main->centralWidget() && main->centralWidget()->objectName() == kFitScrollName)
            return static_cast<QScrollArea*>(main->centralWidget());
        QWidget* central = main->takeCentralWidget();
        if (!central)
            return nullptr;
        auto* scroll = new QScrollArea;
        scroll->setObjectName(kFitScrollName);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(central);
        main->setCentralWidget(scroll);
        main->setMinimumSize(0, 0); // the content's minimum, which no longer holds the window
        return scroll;
    }
    QPointer<QWidget> focus = window->focusWidget();
    QLayout* own = window->layout();
    QWidget* menu = nullptr;
    QList<QLayoutItem*> kept;
    QMargins margins;
    int spacing = 0;
    if (own) {
        margins = own->contentsMargins();
        spacing = own->spacing();
        menu = own->menuBar();
        own->setMenuBar(nullptr);
        auto* box = qobject_cast<QBoxLayout*>(own);
        if (box && box->direction() == QBoxLayout::TopToBottom) {
            if (!menu && box->count() > 0 && qobject_cast<QMenuBar*>(box->itemAt(0)->widget()))
                menu = box->takeAt(0)->widget();
            if (box->count() > 1 && closing_row(box->itemAt(box->count() - 1), room.height()))
                kept.append(box->takeAt(box->count() - 1));
        }
    }
    QList<QWidget*> outside;
    if (menu)
        outside.append(menu);
    for (QLayoutItem* item : kept)
        widgets_of(item, outside);

    auto* content = new QWidget;
    if (own)
        content->setLayout(own); // takes the layout and the controls it holds
    else
        content->setMinimumSize(window->childrenRect().united(QRect(0, 0, 1, 1)).bottomRight().x() + 1,
                                window->childrenRect().united(QRect(0, 0, 1, 1)).bottomRight().y() + 1);
    // Controls placed by hand, outside the layout, go with the content, at their place in it.
    const int above = menu && !menu->isHidden() ? menu->height() : 0;
    for (QWidget* c : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c->isWindow() || outside.contains(c) || qobject_cast<QSizeGrip*>(c))
            continue;
        const QPoint at = c->pos() - QPoint(0, above);
        const bool shown = !c->isHidden();
        c->setParent(content);
        c->move(at);
        c->setVisible(shown);
    }
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(kFitScrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* fill = new QVBoxLayout(window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
    if (menu)
        fill->setMenuBar(menu);
    fill->addWidget(scroll, 1);
    if (!kept.isEmpty()) {
        auto* rows = new QVBoxLayout;
        rows->setContentsMargins(margins.left(), spacing > 0 ? spacing : 0, margins.right(), margins.bottom());
        for (QLayoutItem* item : kept) {
            if (QLayout* l = item->layout()) {
                l->setParent(nullptr);
                rows->addLayout(l);
            } else if (QWidget* w = item->widget()) {
                rows->addWidget(w);
                delete item;
            }
        }
        fill->addLayout(rows);
    }
    fill->activate();
    scroll->setVisible(!window->isHidden()); // now, as the window shows, not a turn later
    if (focus)
        focus->setFocus(); // moving a control to another parent takes its focus
    return scroll;
}

QScrollArea* scroll_area_of(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return main->centralWidget() && main->centralWidget()->objectName() == kFitScrollName
                   ? static_cast<QScrollArea*>(main->centralWidget())
                   : nullptr;
    return window->findChild<QScrollArea*>(kFitScrollName, Qt::FindDirectChildrenOnly);
}

// The window at a size within `room`: made smaller where it is larger; where its content cannot
// shrink that far the content scrolls, and the window takes room for the bar across the other way.
void fit_size(QWidget* window, const QSize& room)
{
    if (window->width() <= room.width() && window->height() <= room.height())
        return;
    QSize want = window->size().boundedTo(room);
    window->resize(want);
    if (window->width() <= room.width() && window->height() <= room.height() && !scroll_area_of(window))
        return;
    QScrollArea* scroll = wrap_in_scroll_area(window, room);
    if (!scroll)
        return;
    window->resize(want);
    if (QLayout* l = window->layout())
        l->activate();
    QWidget* content = scroll->widget();
    const QSize need = content->minimumSizeHint().expandedTo(content->minimumSize());
    const QSize view = scroll->maximumViewportSize();
    const bool across = need.width() > view.width();
    const bool down = need.height() > view.height();
    if (down && !across)
        want.rwidth() += std::max(0, need.width() + scroll->verticalScrollBar()->sizeHint().width() - view.width());
    if (across && !down)
        want.rheight() += std::max(0, need.height() + scroll->horizontalScrollBar()->sizeHint().height() - view.height());
    want = want.boundedTo(room);
    if (want != window->size())
        window->resize(want);
}

// The frame moved into the area, as near to its own place as it fits. A window nobody has placed
// and the window manager has not framed yet is placed by the window system.
void place(QWidget* window, const QRect& avail, const QMargins& frame)
{
    if (!window->testAttribute(Qt::WA_Moved) && frame_of(window).isNull())
        return;
    const QRect outer = window->geometry().marginsAdded(frame);
    const int x = std::max(avail.left(), std::min(outer.left(), avail.right() + 1 - outer.width()));
    const int y = std::max(avail.top(), std::min(outer.top(), avail.bottom() + 1 - outer.height()));
    if (QPoint(x, y) == outer.topLeft())
        return;
    // While the window manager frames a window, Qt can report for a moment its place inside the
    // frame as its place on the screen: where the window system has it within the area, it stays.
    if (const std::optional<QPoint> at = window_system_position(window->windowHandle()); at && *at != window->geometry().topLeft()
        && avail.contains(QRect(*at, window->size()).marginsAdded(frame)))
        return;
    // move() places the frame where the window knows its frame, else the window itself.
    const QPoint known_offset = window->geometry().topLeft() - window->pos();
    window->move(QPoint(x + frame.left(), y + frame.top()) - known_offset);
}

// Fits each window when it is shown (after its own show handling has sized and placed it, before
// the window system shows it), each time its size or place changes, when it reaches another
// screen, and once the window manager has framed it.
class ScreenFit : public QObject {
public:
    static ScreenFit& instance()
    {
        static ScreenFit* f = [] {
            auto* fit = new ScreenFit; // lives as long as the process
            if (auto* app = QCoreApplication::instance())
                app->installEventFilter(fit);
            return fit;
        }();
        return *f;
    }

    void fit(QWidget* window)
    {
        if (busy_.contains(window))
            return;
        busy_.append(window);
        QScreen* screen = screen_of(window);
        const QRect avail = screen ? screen->availableGeometry() : QRect();
        if (!avail.isEmpty()) {
            const QMargins frame = expected_frame(window);
            fit_size(window, avail.size().shrunkBy(frame));
            place(window, avail, frame);
        }
        busy_.removeOne(window);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ScreenChangeInternal: {
            if (!obj->isWidgetType())
                break;
            auto* w = static_cast<QWidget*>(obj);
            if (!fitted_window(w) || !w->isVisible() || busy_.contains(w))
                break;
            // The window's own handling first, then the fit.
            busy_.append(w);
            QCoreApplication::sendEvent(w, e);
            busy_.removeOne(w);
            if (e->type() == QEvent::Show)
                if (QLayout* l = w->layout())
                    l->activate(); // the size the window's show handling asked for
            keep_on_screen(w);
            if (e->type() == QEvent::Show && frame_of(w).isNull() && !frameless(w))
                unframed_.append(w);
            if (!unframed_.isEmpty() && !frame_of(w).isNull())
                unframed_.removeAll(w);
            return true;
        }
        case QEvent::Expose:
            // The window manager frames a window before it shows it: fitted again with the frame it got.
            for (const QPointer<QWidget>& w : std::as_const(unframed_))
                if (w && w->windowHandle() == obj && !frame_of(w).isNull()) {
                    QPointer<QWidget> framed = w;
                    unframed_.removeAll(framed);
                    keep_on_screen(framed);
                    break;
                }
            break;
        case QEvent::Hide:
            if (obj->isWidgetType())
                unframed_.removeAll(static_cast<QWidget*>(obj));
            break;
        default:
            break;
        }
        return false;
    }

private:
    QList<QWidget*> busy_; // windows being fitted or handling their own event first
    QList<QPointer<QWidget>> unframed_; // shown windows the window manager has not framed yet
};

} // namespace

QMargins expected_frame(const QWidget* window)
{
    const QMargins own = frame_of(window);
    if (!own.isNull() || frameless(window))
        return own;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && fitted_window(w) && !frameless(w) && !left_to_the_window_manager(w))
            if (const QMargins m = frame_of(w); !m.isNull())
                return m;
    return usual_frame(window);
}

QScreen* screen_of(const QWidget* window)
{
    QScreen* own = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!window->testAttribute(Qt::WA_Moved) && frame_of(window).isNull())
        return own;
    const QRect outer = window->geometry().marginsAdded(expected_frame(window));
    if (QScreen* s = QGuiApplication::screenAt(outer.center()))
        return s;
    // Its middle off every screen: the screen with most of it, else the nearest.
    QScreen* best = own;
    qint64 best_area = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const QRect common = g & outer;
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        const QPoint c = outer.center();
        const int dx = c.x() < g.left() ? g.left() - c.x() : (c.x() > g.right() ? c.x() - g.right() : 0);
        const int dy = c.y() < g.top() ? g.top() - c.y() : (c.y() > g.bottom() ? c.y() - g.bottom() : 0);
        if (area > best_area || (best_area == 0 && dx + dy < best_distance)) {
            best = s;
            best_area = area;
            best_distance = dx + dy;
        }
    }
    return best;
}

void keep_on_screen(QWidget* window)
{
    if (!fitted_window(window) || !window->isVisible() || left_to_the_window_manager(window))
        return;
    ScreenFit::instance().fit(window);
}

void install_screen_fit()
{
    ScreenFit::instance();
}

} // namespace kvl

namespace {
void start_screen_fit()
{
    kvl::install_screen_fit();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(start_screen_fit)

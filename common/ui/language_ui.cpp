#include "common/ui/language_ui.h"

#include "common/language.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

namespace kvl {

namespace {

// Text n when a language file is open and holds one; "" keeps the design text.
QString replacement(int n)
{
    if (!Sprachdatei_offen())
        return {};
    return Sprachtext_lesen(n);
}

// Hands text n to obj's setter when there is one.
template <typename T>
void set_text(T* obj, int n, void (T::*setter)(const QString&))
{
    if (!obj)
        return;
    if (const QString t = replacement(n); !t.isEmpty())
        (obj->*setter)(t);
}

} // namespace

void relabel(QAbstractButton* w, int n)
{
    set_text(w, n, &QAbstractButton::setText);
}
void relabel(QLabel* w, int n)
{
    set_text(w, n, &QLabel::setText);
}
void relabel(QGroupBox* w, int n)
{
    set_text(w, n, &QGroupBox::setTitle);
}
void relabel(QAction* a, int n)
{
    set_text(a, n, &QAction::setText);
}
void relabel(QMenu* m, int n)
{
    set_text(m, n, &QMenu::setTitle);
}
void relabel_title(QWidget* window, int n)
{
    set_text(window, n, &QWidget::setWindowTitle);
}
void relabel_tooltip(QWidget* w, int n)
{
    set_text(w, n, &QWidget::setToolTip);
}

void relabel_tab(QTabWidget* tabs, int index, int n)
{
    if (!tabs || index < 0 || index >= tabs->count())
        return;
    if (const QString t = replacement(n); !t.isEmpty())
        tabs->setTabText(index, t);
}

} // namespace kvl

/*
 * Pairs the numbered texts of a window with setter functions, so that the window can be relabelled
 * in one pass. The remember functions and the helpers that create a control end in add(), which
 * holds the control in a QPointer; remember_custom() stores a bare function instead. apply() walks
 * the list in order of registration and hands the texts it reads to the setters. Indexes, prefixes
 * and suffixes are fixed at registration.
 */
#include "common/ui/text_registry.h"

#include "common/language.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

namespace kvl {

namespace {

// Sets the visible text of the usual control kinds.
void set_caption(QObject* o, const QString& t)
{
    // A menu is itself a top-level widget, so it has to be recognised before the window test, or
    // its window title would be set in place of its menu title.
    if (auto* a = qobject_cast<QAction*>(o))
        a->setText(t);
    else if (auto* m = qobject_cast<QMenu*>(o))
        m->setTitle(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(t);
    else if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow())
        w->setWindowTitle(t);
}

} // namespace

// A number of 0 or below registers nothing, so a control without a language text can go through
// the same calls. The flag true lets apply() tell a destroyed control from a custom entry.
void TextRegistry::add(QObject* target, int text_no, std::function<void(QObject*, const QString&)> set)
{
    if (!target || text_no <= 0)
        return;
    entries_.push_back({text_no, target, true, std::move(set)});
}

void TextRegistry::remember(QObject* target, int text_no)
{
    add(target, text_no, set_caption);
}

QLabel* TextRegistry::label(const QString& caption, int text_no, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    remember(l, text_no);
    return l;
}

QPushButton* TextRegistry::button(const QString& caption, int text_no, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    remember(b, text_no);
    return b;
}

QCheckBox* TextRegistry::check_box(const QString& caption, int text_no, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    remember(c, text_no);
    return c;
}

QGroupBox* TextRegistry::group(const QString& caption, int text_no, QWidget* parent)
{
    auto* g = new QGroupBox(caption, parent);
    remember(g, text_no);
    return g;
}

QAction* TextRegistry::action(QMenu* menu, const QString& caption, int text_no)
{
    QAction* a = menu->addAction(caption);
    remember(a, text_no);
    return a;
}

QMenu* TextRegistry::menu(QMenu* parent_menu, const QString& caption, int text_no)
{
    QMenu* m = parent_menu->addMenu(caption);
    remember(m, text_no);
    return m;
}

void TextRegistry::remember(QObject* target, int text_no, const QString& prefix)
{
    add(target, text_no, [prefix](QObject* o, const QString& t) { set_caption(o, prefix + t); });
}

void TextRegistry::remember(QObject* target, int text_no, const QString& prefix, const QString& suffix)
{
    // With an empty prefix and the suffix " :", the text "Name" becomes "Name :".
    add(target, text_no, [prefix, suffix](QObject* o, const QString& t) { set_caption(o, prefix + t + suffix); });
}

void TextRegistry::remember_tooltip(QWidget* target, int text_no)
{
    add(target, text_no, [](QObject* o, const QString& t) { static_cast<QWidget*>(o)->setToolTip(t); });
}

void TextRegistry::remember_title(QWidget* window, int text_no)
{
    add(window, text_no, [](QObject* o, const QString& t) { static_cast<QWidget*>(o)->setWindowTitle(t); });
}

void TextRegistry::remember_tab(QTabWidget* tabs, int index, int text_no)
{
    // The index is a position, not a tab: tabs inserted or moved before apply() runs shift what it
    // points at. The range is tested only then, because the tab count may have changed.
    add(tabs, text_no, [index](QObject* o, const QString& t) {
        auto* w = static_cast<QTabWidget*>(o);
        if (index >= 0 && index < w->count())
            w->setTabText(index, t);
    });
}

void TextRegistry::remember_entry(QComboBox* box, int index, int text_no)
{
    add(box, text_no, [index](QObject* o, const QString& t) {
        auto* w = static_cast<QComboBox*>(o);
        if (index >= 0 && index < w->count())
            w->setItemText(index, t);
    });
}

void TextRegistry::remember_entry(QListWidget* list, int index, int text_no)
{
    add(list, text_no, [index](QObject* o, const QString& t) {
        auto* w = static_cast<QListWidget*>(o);
        if (QListWidgetItem* it = w->item(index))
            it->setText(t);
    });
}

void TextRegistry::remember_header(QTableWidget* table, int column, int text_no)
{
    add(table, text_no, [column](QObject* o, const QString& t) {
        auto* w = static_cast<QTableWidget*>(o);
        if (column < 0 || column >= w->columnCount())
            return;
        // A column may have no header item yet; the table takes ownership of the new one.
        if (QTableWidgetItem* it = w->horizontalHeaderItem(column))
            it->setText(t);
        else
            w->setHorizontalHeaderItem(column, new QTableWidgetItem(t));
    });
}

void TextRegistry::remember_custom(int text_no, std::function<void(const QString&)> set)
{
    if (text_no <= 0 || !set)
        return;
    // Nothing guards what the function captured, so that must live as long as apply() may be
    // called.
    entries_.push_back({text_no, nullptr, false, [set = std::move(set)](QObject*, const QString& t) { set(t); }});
}

void TextRegistry::apply() const
{
    if (!Sprachdatei_offen())
        return;
    for (const Entry& e : entries_) {
        // A null pointer in a guarded entry means a destroyed control; a custom entry has a null
        // target from the start and must pass.
        if (e.guarded && !e.target)
            continue;
        const QString t = Sprachtext_lesen(e.text_no);
        if (!t.isEmpty())
            e.set(e.target.data(), t);
    }
}

} // namespace kvl

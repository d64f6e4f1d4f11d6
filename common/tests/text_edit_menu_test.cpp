// A text field's edit menu (right click) offers what the field allows at that moment: undo and redo
// where there is a step, cut, copy and delete only for selected text, never cut or copy of a
// password, select all for a field with text; its paste waits for the clipboard's answer.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/ui/clipboard_picture.h"
#include "common/ui/text_paste.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// The entries of the field's edit menu, each as enabled ("+") or not ("-"), in their order.
QString menu_of(QWidget* field, QWidget* target)
{
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &e);
    QMenu* m = field->findChild<QMenu*>(QStringLiteral("qt_edit_menu"));
    if (!m)
        return QStringLiteral("no menu");
    QString entries;
    for (QAction* a : m->actions()) {
        if (a->isSeparator())
            continue;
        if (a->objectName() == QLatin1String("kvl_paste"))
            continue; // enabled by the clipboard's answer, later
        QString name = a->text().section(QLatin1Char('\t'), 0, 0);
        name.remove(QLatin1Char('&'));
        entries += (a->isEnabled() ? QLatin1Char('+') : QLatin1Char('-')) + name + QLatin1Char(' ');
    }
    m->close();
    delete m;
    return entries.trimmed();
}

} // namespace

TEST(TextPasteGuards, TheEditMenuOffersWhatTheFieldAllows)
{
    guard_text_pastes();
    struct Field {
        std::unique_ptr<QWidget> widget;
        QWidget* target; // where the right click lands
    };
    const struct {
        const char* name;
        std::function<Field()> make;
        const char* menu;
    } rows[] = {
        {"empty line",
         [] {
             auto* l = new QLineEdit;
             return Field{std::unique_ptr<QWidget>(l), l};
         },
         "-Undo -Redo -Cut -Copy -Delete -Select All"},
        {"line with text, nothing selected",
         [] {
             auto* l = new QLineEdit;
             l->insert(QStringLiteral("Wohnzimmer"));
             l->deselect();
             return Field{std::unique_ptr<QWidget>(l), l};
         },
         "+Undo -Redo -Cut -Copy -Delete +Select All"},
        {"line with selected text",
         [] {
             auto* l = new QLineEdit(QStringLiteral("Wohnzimmer"));
             l->setSelection(0, 4);
             return Field{std::unique_ptr<QWidget>(l), l};
         },
         "-Undo -Redo +Cut +Copy +Delete +Select All"},
        {"line undone once",
         [] {
             auto* l = new QLineEdit;
             l->insert(QStringLiteral("Küche"));
             l->undo();
             return Field{std::unique_ptr<QWidget>(l), l};
         },
         "-Undo +Redo -Cut -Copy -Delete -Select All"},
        {"password with selected text",
         [] {
             auto* l = new QLineEdit(QStringLiteral("geheim"));
             l->setEchoMode(QLineEdit::Password);
             l->selectAll();
             return Field{std::unique_ptr<QWidget>(l), l};
         },
         "-Undo -Redo -Cut -Copy +Delete +Select All"},
        {"text area with selected text",
         [] {
             auto* t = new QPlainTextEdit(QStringLiteral("Zeile 1\nZeile 2"));
             t->selectAll();
             return Field{std::unique_ptr<QWidget>(t), t->viewport()};
         },
         "-Undo -Redo +Cut +Copy +Delete +Select All"},
        {"rich text area, nothing selected",
         [] {
             auto* t = new QTextEdit;
             t->setPlainText(QStringLiteral("Zeile"));
             return Field{std::unique_ptr<QWidget>(t), t->viewport()};
         },
         "-Undo -Redo -Cut -Copy -Delete +Select All"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Field f = row.make();
        f.widget->show();
        QApplication::processEvents();
        EXPECT_EQ(menu_of(f.widget.get(), f.target), QString::fromLatin1(row.menu));
    }
}

// A right click or Ctrl+V on what is no text field, or on a read-only one, is left to the widget:
// no edit menu of ours, no paste.
TEST(TextPasteGuards, WhatIsNoEditableFieldKeepsItsOwnWays)
{
    guard_text_pastes();
    QPushButton button(QStringLiteral("ok"));
    QLineEdit read_only(QStringLiteral("fest"));
    read_only.setReadOnly(true);
    QPlainTextEdit area(QStringLiteral("fest"));
    area.setReadOnly(true);
    QTextEdit rich(QStringLiteral("fest"));
    rich.setReadOnly(true);
    for (QWidget* w : std::initializer_list<QWidget*>{&button, &read_only, &area, &rich}) {
        SCOPED_TRACE(w->metaObject()->className());
        w->show();
        QApplication::processEvents();
        QWidget* target = qobject_cast<QAbstractScrollArea*>(w) ? static_cast<QAbstractScrollArea*>(w)->viewport() : w;
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &menu);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        for (QMenu* m : w->findChildren<QMenu*>()) { // the widget's own menu, if any: not ours
            EXPECT_EQ(m->findChild<QAction*>(QStringLiteral("kvl_paste")), nullptr);
            m->close();
        }
        w->hide();
    }
    EXPECT_EQ(read_only.text(), QStringLiteral("fest"));
    EXPECT_EQ(area.toPlainText(), QStringLiteral("fest"));
}

// What listens to a field's pastes goes with the field: a field made later, even where the memory
// of the old one is used again, is not heard by the old listener.
TEST(TextPasteGuards, AListenerEndsWithItsField)
{
    guard_text_pastes();
    QGuiApplication::clipboard()->setText(QStringLiteral("Raum 2"));
    int heard = 0;
    auto* old_field = new QLineEdit;
    on_text_pasted(old_field, [&heard](const QString&, PasteWay) { ++heard; });
    const void* old_place = old_field;
    delete old_field;
    // The next fields of the same kind: one of them usually takes the old one's memory.
    std::vector<std::unique_ptr<QLineEdit>> fields;
    for (int i = 0; i < 50; ++i) {
        fields.push_back(std::make_unique<QLineEdit>());
        if (fields.back().get() == old_place)
            break;
    }
    for (const auto& f : fields) {
        f->show();
        QTest::keyClick(f.get(), Qt::Key_V, Qt::ControlModifier);
    }
    EXPECT_TRUE(test::wait_until([&] { return fields.back()->text() == QStringLiteral("Raum 2"); }));
    EXPECT_EQ(heard, 0);
}

// Where another program may own the clipboard and a connection of the program's own can reach it,
// the bounded reader asks it; Qt is asked in the process only where the clipboard is its own.
TEST(TextPasteGuards, TheClipboardIsAskedInTheProcessOnlyWhereItIsQtsOwn)
{
    const struct {
        const char* platform;
        bool own, x_server_beside, in_process;
    } rows[] = {
        {"xcb", false, true, false},           {"xcb", true, true, true},
        {"wayland", false, true, false},       {"wayland", true, true, true},
        {"wayland", false, false, true},       {"wayland-egl", false, true, false},
        {"wayland-egl", false, false, true},   {"offscreen", false, true, true},
        {"offscreen", false, false, true},     {"minimal", false, false, true},
    };
    const QByteArray display = qgetenv("DISPLAY");
    const bool had_display = qEnvironmentVariableIsSet("DISPLAY");
    const auto restore = qScopeGuard([&] {
        if (had_display)
            qputenv("DISPLAY", display);
        else
            qunsetenv("DISPLAY");
    });
    for (const auto& r : rows) {
        // An X server beside the desktop is named by DISPLAY.
        if (r.x_server_beside)
            qputenv("DISPLAY", ":0");
        else
            qunsetenv("DISPLAY");
        EXPECT_EQ(clipboard_asked_in_process(QString::fromLatin1(r.platform), r.own), r.in_process)
            << r.platform << " own " << r.own << " X server beside " << r.x_server_beside;
    }
}

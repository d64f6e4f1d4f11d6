/*
 * Each test gets its own project, created through the designer's own command with the dialog
 * answered by code. Tests append records to the project's store, open a page in the editor and
 * then send mouse and key events straight to its widgets. Positions and sizes are given in page
 * pixels throughout; the record helpers multiply them by 15 for storage, and the mouse helpers
 * turn them into widget positions. Opening a page waits for its pictures, so a test starts on a
 * settled window.
 */
#pragma once
// A designer with an open temporary panel project and its page editor, and helpers that write
// fixture records and drive page windows with the mouse and keys.
#include "common/ui/prompt.h"
#include "designer/core/ui/design_toolbox.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/new_item_dialogs.h"
#include "designer/core/ui/page_editor.h"
#include "testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QRubberBand>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kvl::test {

// The editor is built on st and the main window, so it has to go first. TearDown does this
// explicitly, and the member order gives the same order on destruction.
class PageEditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int n = 0;
        // The process number and a counter make the scope differ between processes and between
        // tests of one process: pet-4711-1, then pet-4711-2. It is set before the main window is
        // built.
        qputenv("KVL_INSTANCE_SCOPE", QStringLiteral("pet-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n).toUtf8());
        ASSERT_TRUE(folder.ok());
        window = std::make_unique<pandrel::MDIForm1>(st);
        pandrel::MDIForm1::LoadOptions o;
        o.app_path = folder.path();
        o.single_instance = false;
        ASSERT_TRUE(window->load(o));
        // The answer is registered before the command runs, because the command opens a modal
        // dialog and would otherwise wait there for input.
        on_next_modal<Design_New_Project>([](Design_New_Project* d) {
            d->Projektname()->setText(QStringLiteral("Seiten"));
            d->ok_button()->click();
        });
        window->run(DesignerCommand::Neu);
        ASSERT_TRUE(st.project_open());
        editor = std::make_unique<PageEditor>(st, *window);
        window->show();
        window->resize(1200, 900); // larger than the test screen, which would fit it when shown
        QApplication::setActiveWindow(window.get());
        st.Optionen.Raster_Pixel = 1;
        // The project's path is known only after the command above has created it.
        dir = st.Pfad_Projekt;
    }
    void TearDown() override
    {
        editor.reset();
        // TearDown also runs when an ASSERT in SetUp failed, so there may be no window yet.
        if (window)
            window->close();
        window.reset();
    }

    // --- records ---
    qint32 add_page(const QString& kind, int width_px, int height_px, const QString& name = QStringLiteral("Seite"))
    {
        // Height comes before width in this call, the reverse of this helper's own parameters. A
        // page 100 pixels wide is stored as 1500.
        SEITE_Typ p = SEITE_Typ::created(0, kind, name, 0, 0, float(height_px * 15), float(width_px * 15), 0xE0E0E0);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The ID is
        // read only after the append.
        EXPECT_TRUE(st.Dateien.append_page(p));
        return p.ID;
    }
    qint32 add_button(qint32 page, int left, int top, int width = 65, int height = 54, const QString& name = {})
    {
        // Top comes before left here, and the size is set separately afterwards. With left 10 and
        // the default width, Left is 150 and Width 975.
        TASTE_Typ t = TASTE_Typ::created(0, page, name.isEmpty() ? QStringLiteral("Taste") : name, float(top * 15),
                                         float(left * 15));
        t.Width = float(width * 15);
        t.Height = float(height * 15);
        EXPECT_TRUE(st.Dateien.append_button(t));
        return t.ID;
    }
    qint32 add_slider(qint32 page, bool vertical, int left, int top, int width, int height, qint16 value = 0)
    {
        // The page's ID is narrowed to 16 bits for a slider, so it must not exceed 32767.
        REGLER_Typ g = REGLER_Typ::created(0, qint16(page), vertical ? QStringLiteral("V") : QStringLiteral("H"),
                                           QStringLiteral("Regler"), float(top * 15), float(left * 15));
        g.Width = float(width * 15);
        g.Height = float(height * 15);
        g.Value = value;
        EXPECT_TRUE(st.Dateien.append_slider(g));
        return g.ID;
    }
    // A one-colour picture in the project folder.
    void picture(const QString& name, QColor c, QSize size = QSize(10, 10))
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(c);
        // The format is fixed to BMP, whatever ending the name has.
        ASSERT_TRUE(img.save(QDir(dir).filePath(name), "BMP"));
    }
    bool has_file(const QString& name) const { return QFileInfo::exists(QDir(dir).filePath(name)); }
    QByteArray file_bytes(const QString& name) const { return read_file_bytes(QDir(dir).filePath(name)); }

    // Waits until a window's pictures have arrived from the decoder processes.
    template <class Window>
    static bool settled(Window* w)
    {
        // False means that pictures were still pending when the waiting time ran out.
        return wait_until([w] { return w->pictures().pending() == 0; }, 60000);
    }

    RVPForm* open(qint32 page_id)
    {
        // A page that does not open gives null, which is passed on for the test to check.
        RVPForm* w = editor->Seite_im_Editor_oeffnen(page_id);
        if (w) {
            QApplication::processEvents();
            // Its pictures arrive from the decoder processes.
            EXPECT_TRUE(settled(w));
        }
        return w;
    }

    // --- mouse: positions in the page's pixels, sent to the widget that has the mouse ---
    static void mouse(RVPForm* w, QWidget* target, QEvent::Type type, QPoint page_pos, Qt::MouseButton button,
                      Qt::MouseButtons held, Qt::KeyboardModifiers mods = {})
    {
        // A widget's pos() is relative to its parent, so the target must be the surface or a
        // direct child of it. Page point (110, 70) on an element at (100, 50) becomes (10, 20).
        const QPoint local = target == w->surface() ? page_pos : page_pos - target->pos();
        QMouseEvent e(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held, mods);
        // The event is handled before this returns, so a test can check its effect on the next
        // line.
        QApplication::sendEvent(target, &e);
    }
    static void press(RVPForm* w, QWidget* target, QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        // As in Qt's own events, the pressed button already counts as held on a press and no
        // longer does on a release.
        mouse(w, target, QEvent::MouseButtonPress, p, b, b, m);
    }
    static void drag(RVPForm* w, QWidget* target, QPoint p)
    {
        mouse(w, target, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    }
    static void hover(RVPForm* w, QWidget* target, QPoint p)
    {
        // Qt drops a move without a held button unless the widget has mouse tracking on, so this
        // reaches only widgets that track.
        mouse(w, target, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    }
    static void release(RVPForm* w, QWidget* target, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(w, target, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    }
    static void key(RVPForm* w, int k, Qt::KeyboardModifiers m = {})
    {
        // Keys go to the page's surface, whichever widget has the focus.
        QTest::keyClick(w->surface(), Qt::Key(k), m);
    }
    // The widget that gets the mouse at a point of the page: the topmost element or knob, else the page.
    static QWidget* at(RVPForm* w, QPoint p)
    {
        const QObjectList kids = w->surface()->children();
        // Later children lie on top, so the search runs from the end. The index is signed, which
        // lets it pass below 0 and end the loop.
        for (qsizetype k = kids.size() - 1; k >= 0; --k) {
            auto* c = qobject_cast<QWidget*>(kids[k]);
            if (!c || !c->isVisibleTo(w->surface()) || !c->geometry().contains(p))
                continue;
            // A child that is neither an element nor a knob is passed over, and the search goes on
            // beneath it.
            for (int i = 0; i < w->page().count(); ++i) {
                if (c == w->element_widget(i) || c == w->knob_widget(i))
                    return c;
            }
        }
        return w->surface();
    }
    // The element of a kind and ID on a window.
    static int element(RVPForm* w, ElementKind kind, qint32 id) { return w->page().find(kind, id); }
    // The centre is in the parent's coordinates, so for an element it is a page position that fits
    // press and drag: left 10 and width 65 give 42.
    static QPoint centre(QWidget* widget) { return widget->geometry().center(); }

    ProgramFolder folder;
    PandrelState st;
    std::unique_ptr<pandrel::MDIForm1> window;
    std::unique_ptr<PageEditor> editor;
    QString dir;
};

} // namespace kvl::test

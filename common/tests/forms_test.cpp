// Window lookups by caption and tag, the 3D outline and the clipboard exchange.
#include "common/ui/forms.h"
#include "testing/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

using namespace kvl;

namespace {

// Without a parent, so it counts as a window of its own. A null tag leaves the property unset,
// which differs from an empty tag.
std::unique_ptr<QWidget> window(const QString& title, const QString& tag)
{
    auto w = std::make_unique<QWidget>();
    w->setWindowTitle(title);
    if (!tag.isNull()) w->setProperty("Tag", tag);
    return w;
}

// deleteLater() only posts an event, and no event loop runs here, so the pending deletions are
// carried out by hand.
void run_deferred_deletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The captions and tags carry spaces on purpose: both the stored text and the searched one are
// trimmed. Tags match when they contain the text, with letter case counting.
TEST(Forms, LookupsByCaptionAndTagInLoadOrder)
{
    auto main = window("  Kavelo Studio  ", QString());
    auto ir1 = window("IR 1", "IRC_Main");
    auto term = window("Terminal", "  Kavelo Terminal-Programm ");
    auto ir2 = window("IR 2", "IRC_Main2");
    // A library window inside the frame's MDI area counts as well.
    QMdiArea area;
    auto* rs = new QWidget;
    rs->setWindowTitle("RS 1");
    rs->setProperty("Tag", "RSC_Main");
    area.addSubWindow(rs);
    // Controls and menus are no windows.
    QLineEdit field(main.get());
    field.setProperty("Tag", "IRC_Main");
    QMenu menu;
    menu.setProperty("Tag", "IRC_Main");
    menu.setWindowTitle("IRC menu");

    const QList<QWidget*> forms = loaded_forms();
    EXPECT_LT(forms.indexOf(main.get()), forms.indexOf(ir1.get()));
    EXPECT_LT(forms.indexOf(ir1.get()), forms.indexOf(term.get()));
    EXPECT_LT(forms.indexOf(term.get()), forms.indexOf(ir2.get()));
    EXPECT_TRUE(forms.contains(rs));
    EXPECT_FALSE(forms.contains(&field));
    EXPECT_FALSE(forms.contains(&menu));
    // The QMdiSubWindow around the library window is not listed, only the widget inside it;
    // otherwise one window would appear twice.
    EXPECT_FALSE(forms.contains(area.subWindowList().value(0)));

    struct Case {
        const char* text;
        int count;
    } cases[] = {
        {"IRC_Main", 2},    // contained: "IRC_Main2" counts too
        {"  IRC_Main ", 2}, // the text is trimmed
        {"irc_main", 0},    // letter case counts
        {"IRC_Main2", 1},
        {"Kavelo Terminal-Programm", 1},
        {"RSC_Main", 1},
        {"BIDI_MainForm", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Form_Tag_Anzahl(c.text), c.count) << c.text;
        // Answers 1 or 0 and not the number: two windows with "IRC_Main" still give 1.
        EXPECT_EQ(Form_Tag_geladen(c.text), c.count > 0 ? 1 : 0) << c.text;
    }
    EXPECT_EQ(Form_Caption_geladen("Kavelo Studio"), 1);
    EXPECT_EQ(Form_Caption_geladen(" RS 1 "), 1);
    EXPECT_EQ(Form_Caption_geladen("kavelo studio"), 0);
    EXPECT_EQ(Form_Caption_geladen("IRC menu"), 0);

    // A destroyed window is gone from the lookups.
    ir2.reset();
    // Was 2 before; only the first IR window is left.
    EXPECT_EQ(Form_Tag_Anzahl("IRC_Main"), 1);
}

TEST(Forms, UnloadingByTagSparesTheFirstWindow)
{
    // Windows of earlier tests are gone, so the frame made here is the first loaded window.
    auto frame = window("Frame", "RVPForm");
    // The first loaded window is the one spared, so the test means something only if that is the
    // frame.
    ASSERT_EQ(loaded_forms().value(0), frame.get());
    // Released, because the unloading deletes the window; a unique_ptr would delete it a second
    // time. The QPointer turns null when that happens.
    QPointer<QWidget> a = window("Page 1", "RVPForm").release();
    QPointer<QWidget> b = window("Page 2", "RVPForm2").release();
    QPointer<QWidget> c = window("Page 3", "RVPForm").release();
    a->show();
    c->show();

    Forms_Tag_entladen("RVPForm");
    run_deferred_deletes();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(c.isNull());
    ASSERT_FALSE(b.isNull());                 // the tag must match exactly
    // Counting matches a contained text while unloading needs the exact tag, so "RVPForm2" is
    // counted here although it was spared.
    EXPECT_EQ(Form_Tag_Anzahl("RVPForm"), 2); // the frame and "RVPForm2"
    EXPECT_EQ(loaded_forms().value(0), frame.get());
    delete b.data();
}

// The field covers x 20 to 59 and y 20 to 39, so its outline lies on x 19 and 60 and on y 19 and
// 40. Grey runs along the top and left, white along the bottom and right.
TEST(Forms, OutlineOnePixelOutsideTaggedControls)
{
    QWidget form;
    form.setFixedSize(120, 100);
    form.setAutoFillBackground(true);
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 200));
    form.setPalette(pal);
    QLineEdit outlined(&form);
    outlined.setGeometry(20, 20, 40, 20);
    outlined.setProperty("Tag", "ol");
    QLineEdit plain(&form);
    plain.setGeometry(20, 60, 40, 20);
    Rahmen3D_Form(&form);

    const QImage img = form.grab().toImage();
    const QColor grey(128, 128, 128), white(255, 255, 255), back(0, 0, 200);
    // The corners (60,19) and (19,40) belong to a grey and a white side at once; white is expected
    // there. (18,18) and (61,41) show that the line is one pixel wide.
    struct Case {
        int x, y;
        QColor colour;
    } cases[] = {
        {19, 19, grey}, {40, 19, grey}, {59, 19, grey}, {19, 30, grey}, {19, 39, grey}, // top and left
        {40, 40, white},
        {60, 40, white},
        {60, 30, white}, // bottom and right,
        {60, 19, white},
        {19, 40, white}, // drawn last
        {18, 18, back},
        {61, 41, back}, // nothing further out
        {19, 59, back},
        {40, 80, back}, // untagged control
    };
    for (const Case& c : cases)
        EXPECT_EQ(img.pixelColor(c.x, c.y), c.colour) << c.x << "," << c.y;

    // One control drawn on a given surface.
    QLabel picture(&form);
    picture.setGeometry(0, 0, 120, 100);
    picture.setAutoFillBackground(true);
    picture.setPalette(pal);
    QLineEdit inside(&picture);
    // Covers x 10 to 39 and y 10 to 19, which puts the outline's corners at (9,9) and (40,20). It
    // has no tag: a control named in the call is outlined without one.
    inside.setGeometry(10, 10, 30, 10);
    plain.raise();
    Rahmen3D_zeichnen(&picture, &inside);
    const QImage pic = picture.grab().toImage();
    EXPECT_EQ(pic.pixelColor(9, 9), grey);
    EXPECT_EQ(pic.pixelColor(40, 20), white);
}

TEST(Forms, ClipboardExchangeUnderThePrefix)
{
    QClipboard* cb = QGuiApplication::clipboard();
    QObject context;
    // Asks for the clipboard message and waits for the answer. The start text tells a callback
    // that brought an empty text from one that never came, and the ticket is kept until the answer
    // is in.
    const auto received = [&context] {
        QString heard = QStringLiteral("nothing heard");
        const auto ticket = Clipboard_Info_empfangen(&context, [&heard](const QString& t) { heard = t; });
        EXPECT_TRUE(test::wait_until([&heard] { return heard != QLatin1String("nothing heard"); }));
        return heard;
    };
    cb->setText("foreign text");
    // Text without the prefix is answered with an empty message and not taken from the clipboard.
    EXPECT_EQ(received(), "");
    EXPECT_EQ(cb->text(), "foreign text"); // left as it was

    Clipboard_Info_senden("12_3.mac");
    EXPECT_EQ(cb->text(), kClipboardInfoPrefix + "12_3.mac");
    EXPECT_EQ(received(), "12_3.mac");
    EXPECT_EQ(cb->text(), ""); // taken, so emptied
    // A message can be received once: the first receiver emptied the clipboard, so the next one
    // hears an empty text.
    EXPECT_EQ(received(), "");
}

// The designer's Variablen-Überwachung while it runs, as a user meets it: its two indicators blink
// green and dark green, and the value box takes typed or pasted digits in place of its selection,
// within -32768..32767.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "apps/pandrel/tests/pandrel_fixture.h"

using namespace kvl;
using test::wait_until;

namespace {

class UserMeetsWatch : public test::PandrelAssembled {
protected:
    // The designer's terminal on its watch tab.
    pandrel::KVL_Studio_Terminal* watch_tab()
    {
        if (!start({}))
            return nullptr;
        program->frame().run(DesignerCommand::Terminal);
        pandrel::KVL_Studio_Terminal* t = program->link()->terminal();
        if (!t)
            return nullptr;
        t->show_tab(1);
        return wait_until([t] { return t->Tabelle()->isVisible(); }) ? t : nullptr;
    }
    // A watched row whose value cell shows `value`, its edit box opened by a click on that cell
    // (the box selects its whole text).
    static QLineEdit* edit_box_over(pandrel::KVL_Studio_Terminal* t, const QString& value)
    {
        t->SystemNo()->setText(QStringLiteral("1"));
        t->VariableNo()->setText(QStringLiteral("5"));
        t->add_row_a();
        QTableWidget* table = t->Tabelle();
        t->cell_editor()->hide();
        table->item(0, 5)->setText(value);
        table->setCurrentCell(0, 1);
        const QRect cell = table->visualRect(table->model()->index(0, 5));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QLineEdit* box = t->cell_editor();
        return box->isVisible() && box->selectedText() == value ? box : nullptr;
    }
};

// The colour in the middle of an indicator.
QColor led_colour(const QLabel* led)
{
    const QImage image = led->pixmap().toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// The watch switched on: both indicators show, never red, and switch together between green
// (&H00FF00) and dark green (&H00C000) tick by tick.
TEST_F(UserMeetsWatch, TheIndicatorsBlinkGreenAndDarkGreenWhileTheWatchRuns)
{
    pandrel::KVL_Studio_Terminal* t = watch_tab();
    ASSERT_TRUE(t);
    t->Watchdog_start_stop()->click();
    ASSERT_TRUE(t->watch_running());
    ASSERT_TRUE(t->LED_Blink(0)->isVisible());
    ASSERT_TRUE(t->LED_Blink(1)->isVisible());
    const QColor green(0x00, 0xFF, 0x00), dark(0x00, 0xC0, 0x00);
    QList<QColor> seen;
    QStringList wrong;
    const bool both = wait_until([&] {
        const QColor a = led_colour(t->LED_Blink(0)), b = led_colour(t->LED_Blink(1));
        if (a != b || (a != green && a != dark))
            wrong << a.name() + QLatin1Char('/') + b.name();
        if (seen.isEmpty() || seen.last() != a)
            seen << a;
        return seen.contains(green) && seen.contains(dark) && seen.size() >= 3;
    }, 5000);
    EXPECT_TRUE(both) << seen.size() << " colours seen, last " << led_colour(t->LED_Blink(0)).name().toStdString();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char(' ')).toStdString();
    // Off: the indicators go.
    t->Watchdog_start_stop()->click();
    EXPECT_FALSE(t->LED_Blink(0)->isVisible());
    EXPECT_FALSE(t->LED_Blink(1)->isVisible());
}

namespace {
class PandrelGuardsWatch : public UserMeetsWatch {};
} // namespace

// Switched on, the indicators show dark green until the first tick turns them green; switched off
// and on again, they start dark green again, whatever they showed when the watch stopped.
TEST_F(PandrelGuardsWatch, TheIndicatorsStartDarkGreenEachTime)
{
    pandrel::KVL_Studio_Terminal* t = watch_tab();
    ASSERT_TRUE(t);
    const QColor green(0x00, 0xFF, 0x00), dark(0x00, 0xC0, 0x00);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // No event between the click and the look: no tick can have come.
        t->Watchdog_start_stop()->click();
        ASSERT_TRUE(t->watch_running());
        EXPECT_EQ(led_colour(t->LED_Blink(0)), dark);
        EXPECT_EQ(led_colour(t->LED_Blink(1)), dark);
        // Stopped while they show green.
        ASSERT_TRUE(wait_until([&] { return led_colour(t->LED_Blink(0)) == green; }, 20000));
        t->Watchdog_start_stop()->click();
        ASSERT_FALSE(t->watch_running());
    }
}

// A selected 5-digit value (12345) typed over: the digits replace the selection, and the value
// stays within -32768..32767 at either end; a key that would leave it is refused.
TEST_F(UserMeetsWatch, TypedDigitsReplaceTheSelectedValueWithinRange)
{
    pandrel::KVL_Studio_Terminal* t = watch_tab();
    ASSERT_TRUE(t);
    const struct {
        const char* keys;
        const char* shown;
    } cases[] = {
        {"4", "4"},           // one digit over 12345
        {"32767", "32767"},   // the largest
        {"32768", "3276"},    // the last key would pass it
        {"-32768", "-32768"}, // the smallest
        {"-32769", "-3276"},
        {"99999", "9999"},
        {"x7", "7"},          // a letter goes nowhere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        t->set_rows({});
        QLineEdit* box = edit_box_over(t, QStringLiteral("12345"));
        ASSERT_TRUE(box);
        QTest::keyClicks(box, QLatin1String(c.keys));
        EXPECT_EQ(box->text(), QLatin1String(c.shown));
    }
}

// Pasting (the box's context menu and middle button paste as paste() does): a number in range
// replaces the selection, one out of range or with letters is refused and the value stays.
TEST_F(UserMeetsWatch, PastedTextReplacesTheSelectedValueOnlyWithinRange)
{
    pandrel::KVL_Studio_Terminal* t = watch_tab();
    ASSERT_TRUE(t);
    const struct {
        const char* clipboard;
        const char* shown;
    } cases[] = {
        {"-1234", "-1234"},
        {"32767", "32767"},
        {"32768", "12345"},
        {"-32769", "12345"},
        {"40000", "12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        t->set_rows({});
        QLineEdit* box = edit_box_over(t, QStringLiteral("12345"));
        ASSERT_TRUE(box);
        QApplication::clipboard()->setText(QLatin1String(c.clipboard));
        box->paste();
        EXPECT_EQ(box->text(), QLatin1String(c.shown));
    }
}

// The INS, NUM and CAP fields of a status bar.
#include "common/ui/status_fields.h"
#include "testing/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QImage>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace kvl;

namespace {

// A main window with an entry field and the three fields.
struct StatusWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* edit = new QLineEdit(window.get());
    QLabel* ins = new QLabel(QStringLiteral("INS"), window.get());
    QLabel* num = new QLabel(QStringLiteral("NUM"), window.get());
    QLabel* caps = new QLabel(QStringLiteral("CAP"), window.get());
    KeyStateLabels* fields = nullptr;

    explicit StatusWindow(KeyStateLabels::LockReader reader = {})
    {
        auto* l = new QVBoxLayout(window.get());
        for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(ins), static_cast<QWidget*>(num),
                           static_cast<QWidget*>(caps)})
            l->addWidget(w);
        fields = new KeyStateLabels(window.get(), ins, num, caps, std::move(reader));
    }
    // What the fields show: "INS NUM CAP" with "-" for a hidden one.
    QString shown() const
    {
        return QStringLiteral("%1 %2 %3")
            .arg(ins->isHidden() ? QStringLiteral("-") : QStringLiteral("INS"),
                 num->isHidden() ? QStringLiteral("-") : QStringLiteral("NUM"),
                 caps->isHidden() ? QStringLiteral("-") : QStringLiteral("CAP"));
    }
};

void press(QWidget* target, Qt::Key key, bool auto_repeat = false)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), auto_repeat);
    QApplication::sendEvent(target, &e);
    QKeyEvent r(QEvent::KeyRelease, key, Qt::NoModifier, QString(), auto_repeat);
    QApplication::sendEvent(target, &r);
}

} // namespace

// Each press of a lock key in the window toggles its field once, wherever in the window it
// arrives; presses elsewhere and held keys change nothing.
TEST(KeyStateFieldsGuard, EachPressInTheWindowTogglesItsFieldOnce)
{
    StatusWindow w;
    w.window->show();
    QApplication::setActiveWindow(w.window.get());
    w.edit->setFocus();
    ASSERT_TRUE(test::wait_until([&] { return QApplication::focusWidget() == w.edit; }));
    EXPECT_EQ(w.shown(), QStringLiteral("- - -"));

    QWidget other;
    auto* other_edit = new QLineEdit(&other);
    const struct {
        QWidget* target;
        Qt::Key key;
        bool auto_repeat;
        const char* after;
    } steps[] = {
        {w.edit, Qt::Key_Insert, false, "INS - -"},       // at the focus widget, passed on to the window
        {w.edit, Qt::Key_NumLock, false, "INS NUM -"},
        {w.edit, Qt::Key_CapsLock, false, "INS NUM CAP"},
        {w.edit, Qt::Key_CapsLock, true, "INS NUM CAP"},  // held down: no toggle
        {other_edit, Qt::Key_Insert, false, "INS NUM CAP"}, // another window
        {w.edit, Qt::Key_A, false, "INS NUM CAP"},
        {w.edit, Qt::Key_Insert, false, "- NUM CAP"},
        {w.edit, Qt::Key_NumLock, false, "- - CAP"},
        {w.edit, Qt::Key_CapsLock, false, "- - -"},
    };
    int i = 0;
    for (const auto& s : steps) {
        press(s.target, s.key, s.auto_repeat);
        EXPECT_EQ(w.shown(), QLatin1String(s.after)) << "step " << i;
        ++i;
    }
    EXPECT_FALSE(w.fields->insert());
    EXPECT_FALSE(w.fields->num());
    EXPECT_FALSE(w.fields->caps());
}

// A lock that is on when the window is made shows at once; activation reads the locks again.
TEST(AssembledKeyStateFields, LocksOnAtStartShowAndActivationReadsThemAgain)
{
    std::optional<LockKeys> platform = LockKeys{true, true};
    int reads = 0;
    StatusWindow w([&] {
        ++reads;
        return platform;
    });
    EXPECT_EQ(w.shown(), QStringLiteral("- NUM CAP"));
    EXPECT_EQ(reads, 1);

    w.window->show();
    press(w.window.get(), Qt::Key_Insert);
    platform = LockKeys{false, true}; // num lock released while another window was active
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w.window.get(), &activate);
    EXPECT_EQ(w.shown(), QStringLiteral("INS - CAP")) << "insert mode is ours, the locks the platform's";

    // A platform that does not tell keeps what the keys set.
    platform.reset();
    QApplication::sendEvent(w.window.get(), &activate);
    EXPECT_EQ(w.shown(), QStringLiteral("INS - CAP"));
}

TEST(AssembledKeyStateFields, WithoutAPlatformToAskAllStartHidden)
{
    StatusWindow w; // offscreen: the platform reader tells nothing
    EXPECT_EQ(w.shown(), QStringLiteral("- - -"));
    StatusWindow platform(platform_lock_keys);
    EXPECT_EQ(platform.shown(), QStringLiteral("- - -"));
}

TEST(LinkLed, ShowsRedOffAndGreenOnAndNoStyleSheet)
{
    QWidget bar;
    QLabel* led = make_led(&bar, QStringLiteral("LED"));
    EXPECT_EQ(led->objectName(), QStringLiteral("LED"));
    EXPECT_EQ(led->size(), QSize(10, 10));
    const auto centre = [led] { return led->pixmap().toImage().pixelColor(led->pixmap().width() / 2, led->pixmap().height() / 2); };
    EXPECT_EQ(centre(), QColor(0xFF, 0x00, 0x00));
    set_led(led, true);
    EXPECT_EQ(centre(), QColor(0x00, 0xFF, 0x00));
    set_led(led, false);
    EXPECT_EQ(centre(), QColor(0xFF, 0x00, 0x00));
    // A style sheet would cost the first window of a program its start.
    EXPECT_TRUE(led->styleSheet().isEmpty());
}

// A status message too long for its field even in the small font is cut; resting the pointer on
// it shows it whole. Once it fits again the pointer shows no tip, and one still shown goes.
TEST(StatusTextLabelGuard, ACutMessageShowsItsTipAndAWholeOneHidesIt)
{
    QWidget window;
    window.resize(400, 60);
    auto* label = new StatusTextLabel(&window);
    label->setGeometry(0, 0, 120, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto rest_on = [label] {
        QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(label, &e);
    };
    label->setText(QStringLiteral("Zum Kavelo Studio-Portal zurück, durch Schließen aller RSC-Fenster"));
    ASSERT_TRUE(label->cut());
    rest_on();
    ASSERT_TRUE(test::wait_until([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), label->text());
    label->setText(QStringLiteral("Bereit"));
    ASSERT_FALSE(label->cut());
    rest_on();
    EXPECT_TRUE(test::wait_until([] { return !QToolTip::isVisible(); }));
}

// A status field with a sunken frame (the port rows' file names) draws its frame around the text:
// its edges are drawn in the frame's shades, not in the field's background.
TEST(StatusTextLabelGuard, TheFieldDrawsItsFrame)
{
    for (const bool shrink : {true, false}) {
        SCOPED_TRACE(shrink);
        QWidget window;
        window.resize(300, 60);
        auto* label = new StatusTextLabel(&window, shrink);
        label->setGeometry(10, 10, 200, 24);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAutoFillBackground(true);
        label->setText(QStringLiteral("1_3.out"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QImage image = label->grab().toImage();
        const QColor background = image.pixelColor(label->width() / 2, label->height() - label->frameWidth() - 1);
        ASSERT_EQ(background, label->palette().color(label->backgroundRole()));
        // The left and top edges in shadow, the right and bottom ones in light.
        for (const QPoint edge : {QPoint(0, label->height() / 2), QPoint(label->width() / 2, 0),
                                  QPoint(label->width() - 1, label->height() / 2), QPoint(label->width() / 2, label->height() - 1)})
            EXPECT_NE(image.pixelColor(edge), background) << edge.x() << "," << edge.y();
    }
}

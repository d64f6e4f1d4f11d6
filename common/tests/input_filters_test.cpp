/*
 * Sends key presses, program-set text and focus changes to line edits and checks the resulting
 * text, caret, focus and beeps. The fixture shows a window with two fields: a rule is normally
 * installed on the first, and the second mainly serves to take the focus away. Tests build a
 * FieldRule, adjust single members, install it and then act as a user would. The last test checks
 * leading_number on plain strings, without a window.
 */
#include "common/ui/input_filters.h"
#include "platform/sound.h"
#include "testing/test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

struct Case {
    const char* name;
    FieldRule rule;
    const char* typed; // keys typed one by one into an empty field
    const char* expected;
};

// With -1 for max there is no upper limit, as "123" passing the plain digits rule shows. The
// exempt number is a single value above max that is let through unchanged.
FieldRule rule(const QString& keep, qint64 max = -1, qint64 exempt = -1, bool hex = false)
{
    FieldRule r;
    r.keep = keep;
    r.max = max;
    r.max_exempt = exempt;
    r.hex_upper = hex;
    return r;
}

class FilterTest : public ::testing::Test {
protected:
    // Focus events reach a field only while its window is active, so SetUp waits for activation
    // before it sets the focus. If that fails, the ASSERT keeps the test body from running.
    void SetUp() override
    {
        window.setLayout(new QVBoxLayout);
        edit = new QLineEdit(&window);
        other = new QLineEdit(&window);
        window.layout()->addWidget(edit);
        window.layout()->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }
    QWidget window;
    // Both fields are children of window, which deletes them.
    QLineEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(FilterTest, TypedCharactersOutsideTheSetVanishAndNumbersClamp)
{
    // Clamping acts on the number typed so far: 4, 40, 400 and 4000 pass, then 40000 turns into
    // 32000. With 32100 exempt, that number stays, but 32101 still drops to 32000.
    const Case cases[] = {
        {"digits", rule(kDigits), "12a3", "123"},
        {"digits clamp", rule(kDigits, 32000), "40000", "32000"},
        {"digits under max", rule(kDigits, 32000), "31999", "31999"},
        {"panel number exempt", rule(kDigits, 32000, 32100), "32100", "32100"},
        {"panel number other", rule(kDigits, 32000, 32100), "32101", "32000"},
        {"ip", rule(kDigitsDot), "192.168.x1.5", "192.168.1.5"},
        {"hours keep minus", rule(kDigitsMinus, 32500), "-12a", "-12"},
        {"hours clamp", rule(kDigitsMinus, 32500), "40000", "32500"},
        {"value chars", rule(kValueChars), "-1.5e3:E+x", "-1.5e3:+"},
        {"hex upper", rule(kHexChars, -1, -1, true), "0aFg9", "0AF9"},
        {"no filter", rule(QString()), "2005x", "2005x"},
    };
    for (const Case& c : cases) {
        // Installing again has to replace the earlier rule: the last case expects the x of "2005x"
        // to survive although digit rules were set on this field before.
        install_filter(edit, c.rule);
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(edit->cursorPosition(), edit->text().size()) << c.name;
    }
}

TEST_F(FilterTest, ALetterTypedBetweenDigitsLeavesTheDigitsInOrderAndTheCaretAtTheEnd)
{
    filter_digits(edit, 32000);
    edit->setText(QStringLiteral("1234"));
    edit->setCursorPosition(2);
    // The x first makes "12x34"; removing it restores the digits, and the caret goes to 4 instead
    // of back to 2.
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(edit->text(), QStringLiteral("1234"));
    EXPECT_EQ(edit->cursorPosition(), 4);
}

TEST_F(FilterTest, CaretCanStayWhereItWas)
{
    FieldRule r = rule(kDigitsDot);
    r.caret_to_end = false;
    install_filter(edit, r);
    edit->setText(QStringLiteral("10.0.1"));
    edit->setCursorPosition(3);
    // The refused letter must not shift the caret: it returns to 3, so the 5 typed next lands
    // behind "10." and gives "10.50.1".
    QTest::keyClicks(edit, QStringLiteral("a"));
    EXPECT_EQ(edit->text(), QStringLiteral("10.0.1"));
    EXPECT_EQ(edit->cursorPosition(), 3);
    QTest::keyClicks(edit, QStringLiteral("5"));
    EXPECT_EQ(edit->text(), QStringLiteral("10.50.1"));
    EXPECT_EQ(edit->cursorPosition(), 4);
}

TEST_F(FilterTest, TextWrittenByTheProgramIsFilteredToo)
{
    filter_digits(edit, 23);
    // Filtering comes before clamping: "a9b9" becomes 99, which is above 23.
    edit->setText(QStringLiteral("a9b9"));
    EXPECT_EQ(edit->text(), QStringLiteral("23"));
    filter_hex(other);
    other->setText(QStringLiteral("ff 0d"));
    EXPECT_EQ(other->text(), QStringLiteral("FF0D"));
}

TEST_F(FilterTest, LeavingTheFieldBelowTheMinimumWritesTheMinimum)
{
    FieldRule r = rule(kDigits, 32000);
    r.min_on_leave = 1;
    install_filter(edit, r);
    for (const char* before : {"", "0"}) {
        // The previous pass left the focus in the other field, and the minimum is applied only
        // when this one loses it.
        edit->setFocus();
        edit->setText(QString::fromUtf8(before));
        other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(edit->text(), QStringLiteral("1")) << "before: '" << before << "'";
    }
    edit->setFocus();
    edit->setText(QStringLiteral("7"));
    other->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
}

TEST_F(FilterTest, LeavingTheFieldCanPutTheCaretAtTheStart)
{
    FieldRule r = rule(kDigits);
    r.caret_home_on_leave = true;
    install_filter(edit, r);
    QTest::keyClicks(edit, QStringLiteral("38"));
    EXPECT_EQ(edit->cursorPosition(), 2);
    other->setFocus();
    EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST_F(FilterTest, FocusSelectsTheWholeTextSoTypingReplacesIt)
{
    filter_digits(edit);
    edit->setText(QStringLiteral("123"));
    // The field already has the focus from SetUp, so it has to lose it first for a new focus-in to
    // happen.
    other->setFocus();
    edit->setFocus();
    // The selection follows the focus once the event loop turns.
    EXPECT_TRUE(kvl::test::wait_until([&] { return edit->selectedText() == QStringLiteral("123"); }));
    QTest::keyClicks(edit, QStringLiteral("9"));
    // Without the selection the 9 would join the old digits instead of replacing them.
    EXPECT_EQ(edit->text(), QStringLiteral("9"));
}

TEST_F(FilterTest, RefusedSpaceBeeps)
{
    int beeps = 0;
    set_beep_handler([&] { ++beeps; });
    FieldRule r = rule(kDigitsDot);
    r.refuse_space = true;
    install_filter(edit, r);
    QTest::keyClicks(edit, QStringLiteral("1 2"));
    // The first handler refers to the local counter, so it has to be replaced before the test
    // returns.
    set_beep_handler([] {});
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    EXPECT_EQ(beeps, 1);
}

TEST_F(FilterTest, EnterMovesTheFocusOrActs)
{
    // Lives on the stack although window is its parent. It is destroyed before the fixture's
    // window and removes itself from the children, so it is not deleted twice.
    QPushButton ok(QStringLiteral("OK"), &window);
    window.layout()->addWidget(&ok);
    int acted = 0;
    enter_moves_focus(edit, other);
    on_enter(other, [&] { ++acted; });
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(other->hasFocus());
    // Qt reports the main key as Key_Return and the keypad key as Key_Enter; the test uses one of
    // each.
    QTest::keyClick(other, Qt::Key_Enter);
    EXPECT_EQ(acted, 1);
}

TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    const struct {
        const char* text;
        qint64 value;
    } cases[] = {{"", 0}, {"abc", 0}, {"  42x", 42}, {"-12", -12}, {"007", 7}, {"12.9", 12}, {"+5", 5}};
    for (const auto& c : cases)
        EXPECT_EQ(leading_number(QString::fromUtf8(c.text)), c.value) << c.text;
}

#include "designer/core/popup_timers.h"

#include <QCloseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace kvl {
namespace {

// A popup window: counts its closings.
class FakePopup : public QWidget {
public:
    int closed = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++closed;
        QWidget::closeEvent(e);
    }
};

std::vector<qint16> remaining(const PopupTimerList& l)
{
    std::vector<qint16> out;
    for (int i = 0; i < l.size(); ++i)
        out.push_back(l.at(i).Remaining);
    return out;
}

TEST(PopupTimerList, EntriesAreTakenFreedAndReusedFromTheHighestFreeOne)
{
    PopupTimerList l;
    EXPECT_EQ(remaining(l), (std::vector<qint16>{0})); // entry 0 from the start, no window
    FakePopup a, b, c, d;
    // The first timer appends entry 1 (entry 0 is not free yet).
    EXPECT_EQ(l.take(&a, QStringLiteral("PP1"), 2), 1);
    l.tick(); // entry 0 frees at the first tick
    EXPECT_EQ(remaining(l), (std::vector<qint16>{-1, 1}));
    EXPECT_EQ(l.take(&b, QStringLiteral("PP2"), 5), 0);
    EXPECT_EQ(l.take(&c, QStringLiteral("PP3"), 5), 2);
    l.tick(); // a reaches 0 and is closed
    EXPECT_EQ(a.closed, 1);
    EXPECT_EQ(remaining(l), (std::vector<qint16>{4, 0, 4}));
    l.tick(); // and frees a tick later, without a second close
    EXPECT_EQ(a.closed, 1);
    EXPECT_EQ(remaining(l), (std::vector<qint16>{3, -1, 3}));
    // Freed entries are taken from the highest index down.
    l.free(2);
    EXPECT_EQ(l.take(&d, QStringLiteral("PP4"), 9), 2);
    EXPECT_EQ(l.at(2).Key, QStringLiteral("PP4"));
    EXPECT_EQ(l.at(2).Reload, 9);
    l.clear();
    EXPECT_EQ(remaining(l), (std::vector<qint16>{0}));
}

TEST(PopupTimerList, ResetByKeyRestartsEveryEntryOfThatKey)
{
    PopupTimerList l;
    FakePopup a, b;
    l.take(&a, QStringLiteral("PP7"), 4);
    l.take(&b, QStringLiteral("PP8"), 4);
    l.tick();
    l.tick();
    l.reset(QStringLiteral("PP7"));
    EXPECT_EQ(l.at(1).Remaining, 4);
    EXPECT_EQ(l.at(2).Remaining, 2);
}

TEST(PopupTimerList, FiftyTenthsCloseAfterFiftyTicksAndAGoneWindowIsHarmless)
{
    PopupTimerList l;
    FakePopup a;
    auto gone = std::make_unique<FakePopup>();
    l.take(&a, QStringLiteral("PP1"), 50);
    l.take(gone.get(), QStringLiteral("PP2"), 3);
    gone.reset(); // closed meanwhile
    for (int t = 1; t < 50; ++t) {
        const QStringList closed = l.tick();
        EXPECT_EQ(a.closed, 0) << t;
        if (t == 3)
            EXPECT_EQ(closed, QStringList{QStringLiteral("PP2")}); // its entry runs out harmlessly
    }
    EXPECT_EQ(l.tick(), QStringList{QStringLiteral("PP1")});
    EXPECT_EQ(a.closed, 1);
}

} // namespace
} // namespace kvl

// The order in which the picture workers serve windows: each window's jobs in the order added, a
// window that had no turn yet before those that had (first come, first served among them), and no
// window on more workers at once than it may take.
#include <QObject>
#include <QString>
#include <gtest/gtest.h>

#include "common/fair_turns.h"

using namespace kvl;

namespace {

// Takes the next job and runs it; its name, or "-" when none may start.
QString take(FairTurns& turns, QString& ran, const QObject** owner = nullptr)
{
    auto [window, job] = turns.next();
    if (!job)
        return QStringLiteral("-");
    job();
    if (owner)
        *owner = window;
    return ran;
}

} // namespace

TEST(PictureTurnsGuards, WindowsAreServedInTurnsFirstComeFirst)
{
    QObject a, b, c;
    QString ran;
    const auto job = [&ran](const char* name) { return [&ran, name] { ran = QString::fromLatin1(name); }; };

    // One worker each at most: a window's second job waits until its first is done.
    FairTurns turns(1);
    turns.add(&a, job("a1"));
    turns.add(&a, job("a2"));
    turns.add(&b, job("b1"));
    turns.add(&c, job("c1"));
    QStringList order;
    const QObject* owner = nullptr;
    order << take(turns, ran, &owner); // a1; a is on its one worker now
    order << take(turns, ran);         // b1, not a2
    order << take(turns, ran);         // c1
    order << take(turns, ran);         // none: a2 waits for a1
    turns.done(&a);
    turns.done(&b);
    turns.done(&c);
    order << take(turns, ran);         // a2
    order << take(turns, ran);         // none left
    EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("a1 b1 c1 - a2 -"));
    EXPECT_EQ(owner, &a);

    // Two at most: a window that had its turn goes behind those that had none, in their order.
    FairTurns two(2);
    two.add(&a, job("a1"));
    two.add(&a, job("a2"));
    two.add(&a, job("a3"));
    order.clear();
    order << take(two, ran); // a1
    two.add(&b, job("b1"));
    two.add(&c, job("c1"));
    order << take(two, ran) << take(two, ran) << take(two, ran) << take(two, ran);
    EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("a1 b1 c1 a2 -"));
}

// An answer from a worker reaches its owner's thread only while its ticket is held: dropped before
// the work begins, the work is skipped; dropped while the answer waits in the owner's queue, the
// answer is not delivered.
#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "common/answer_later.h"

#include <atomic>
#include <memory>

using namespace kvl;

namespace {

struct Outcome {
    int worked = 0;   // times the work ran
    int answered = 0; // times the answer was delivered
    bool on_owners_thread = true;
};

enum class Drop { Never, BeforeTheWork, WhileTheAnswerWaits };

Outcome run_with(Drop drop)
{
    QObject owner;
    Outcome r;
    std::atomic<int> worked{0};
    auto ticket = std::make_unique<AnswerTicket>(&owner);
    std::function<void()> job = ticket->job<int>(
        [&worked] {
            ++worked;
            return 42;
        },
        [&r](const int& v) {
            r.answered += v == 42 ? 1 : 100;
            r.on_owners_thread = r.on_owners_thread && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    if (drop == Drop::BeforeTheWork)
        ticket.reset();
    QThreadPool pool;
    pool.start(job);
    pool.waitForDone(); // the answer is in the owner's queue now, where it was wanted
    if (drop == Drop::WhileTheAnswerWaits)
        ticket.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    r.worked = worked;
    return r;
}

} // namespace

TEST(AnswerTicketGuards, AnAnswerReachesItsOwnerOnlyWhileItsTicketIsHeld)
{
    const struct {
        Drop drop;
        int worked;
        int answered;
    } cases[] = {
        {Drop::Never, 1, 1},
        {Drop::BeforeTheWork, 0, 0},
        {Drop::WhileTheAnswerWaits, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.drop));
        const Outcome r = run_with(c.drop);
        EXPECT_EQ(r.worked, c.worked);
        EXPECT_EQ(r.answered, c.answered);
        EXPECT_TRUE(r.on_owners_thread);
    }
}

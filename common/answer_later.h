#pragma once
#include <QObject>
#include <functional>
#include <memory>

namespace kvl {

// An answer on its way from a worker thread to an object's thread. The work runs on a worker and
// touches no object of the program; its result is handed to `done` on the owner's thread unless
// the ticket was destroyed or the owner is gone by then (nothing is called then, and work not yet
// begun is skipped). Destroy the ticket before its owner.
class AnswerTicket {
public:
    explicit AnswerTicket(QObject* owner);
    ~AnswerTicket();
    AnswerTicket(const AnswerTicket&) = delete;
    AnswerTicket& operator=(const AnswerTicket&) = delete;

    // The job a worker runs for this ticket.
    template <typename T>
    std::function<void()> job(std::function<T()> work, std::function<void(const T&)> done) const
    {
        return [state = state_, work = std::move(work), done = std::move(done)] {
            if (!wanted(*state))
                return;
            T result = work();
            deliver(state, [result = std::move(result), done] { done(result); });
        };
    }

    // Something the owner's thread keeps with the ticket while the answer is on its way.
    std::shared_ptr<void> kept;

    struct State;

private:
    static bool wanted(const State& state);
    // Calls `call` on the owner's thread unless the ticket is dropped by then.
    static void deliver(const std::shared_ptr<State>& state, std::function<void()> call);

    std::shared_ptr<State> state_;
};

} // namespace kvl

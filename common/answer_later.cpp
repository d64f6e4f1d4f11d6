#include "common/answer_later.h"

#include <QMetaObject>

#include <atomic>
#include <mutex>

namespace kvl {

struct AnswerTicket::State {
    std::mutex lock;
    QObject* owner = nullptr; // null once the ticket was dropped
    std::atomic<bool> wanted{true};
};

AnswerTicket::AnswerTicket(QObject* owner)
    : state_(std::make_shared<State>())
{
    state_->owner = owner;
}

AnswerTicket::~AnswerTicket()
{
    state_->wanted = false;
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->owner = nullptr;
}

bool AnswerTicket::wanted(const State& state)
{
    return state.wanted;
}

void AnswerTicket::deliver(const std::shared_ptr<State>& state, std::function<void()> call)
{
    const std::lock_guard<std::mutex> hold(state->lock);
    if (!state->owner)
        return;
    QMetaObject::invokeMethod(
        state->owner,
        [state, call = std::move(call)] {
            if (state->wanted)
                call();
        },
        Qt::QueuedConnection);
}

} // namespace kvl

#pragma once
#include <QObject>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace kvl {

// Work waiting for the workers, in turns: one queue for each window (the owner a job answers),
// and the workers take the next job of the window whose turn it is, so that a window's single
// picture is not kept behind another window's long page. A window that had no turn yet comes
// before those that had, and no window takes more than `most` workers at once: a worker is kept
// for another window, however long one window's pictures wait.
class FairTurns {
public:
    explicit FairTurns(int most) : most_(most) { }
    void add(const QObject* turn, std::function<void()> job)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        auto it = std::find_if(turns_.begin(), turns_.end(), [turn](const Turn& t) { return t.owner == turn; });
        if (it == turns_.end())
            it = turns_.insert(std::find_if(turns_.begin(), turns_.end(), [](const Turn& t) { return t.had_turn; }),
                               Turn{turn, {}, false});
        it->jobs.push_back(std::move(job));
    }
    // The first job of the window whose turn it is (of those under their most workers); that
    // window goes to the end of the line. No job: none may start now.
    std::pair<const QObject*, std::function<void()>> next()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto it = std::find_if(turns_.begin(), turns_.end(), [this](const Turn& t) { return working_[t.owner] < most_; });
        if (it == turns_.end())
            return {};
        Turn t = std::move(*it);
        turns_.erase(it);
        std::function<void()> job = std::move(t.jobs.front());
        t.jobs.pop_front();
        ++working_[t.owner];
        t.had_turn = true;
        const QObject* owner = t.owner;
        if (!t.jobs.empty())
            turns_.push_back(std::move(t));
        return {owner, std::move(job)};
    }
    // A job of `owner` is done.
    void done(const QObject* owner)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (--working_[owner] <= 0)
            working_.erase(owner);
    }
    void clear()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        turns_.clear();
    }

private:
    struct Turn {
        const QObject* owner;
        std::deque<std::function<void()>> jobs;
        bool had_turn;
    };
    const int most_;
    std::mutex lock_;
    std::deque<Turn> turns_;
    std::map<const QObject*, int> working_; // the jobs of each window running now
};

} // namespace kvl

#pragma once
// Tests: a decoder process held stopped at the picture a test names, to see what the program does
// while a picture is on its way.
#include <QFile>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <signal.h>

#include "common/picture_decoders.h"

namespace kvl::test {

// The state letter of a process (R, S, T, ...); 0 when it is gone.
inline char process_state(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || end + 2 >= line.size() ? 0 : line.at(end + 2);
}

// Stops the decoder given the next picture whose path ends with the name armed, and lets it go on
// at resume() or at the end.
class DecoderHold {
public:
    DecoderHold()
    {
        set_picture_decode_started_hook([s = state_](qint64 pid, const QString& path) {
            const std::lock_guard<std::mutex> lock(s->mutex);
            if (s->name.isEmpty() || !path.endsWith(s->name))
                return;
            s->name.clear();
            ::kill(pid_t(pid), SIGSTOP);
            s->pid = pid;
        });
    }
    ~DecoderHold()
    {
        set_picture_decode_started_hook(nullptr);
        resume();
    }
    DecoderHold(const DecoderHold&) = delete;
    DecoderHold& operator=(const DecoderHold&) = delete;
    void arm(const QString& name)
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->name = name;
        state_->pid = 0;
    }
    bool holding() const
    {
        const qint64 pid = state_->pid;
        return pid != 0 && process_state(pid) == 'T';
    }
    void resume()
    {
        if (const qint64 pid = state_->pid; pid != 0)
            ::kill(pid_t(pid), SIGCONT);
    }

private:
    struct State {
        std::mutex mutex;
        QString name;
        std::atomic<qint64> pid{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Holds the decode of the next picture whose path ends with the name armed before its decoder is
// granted its memory: the decoder sleeps waiting for its grant, watched by no limit, until
// resume() or the end. (A test that watches decodes start grants nothing ahead, so every picture
// asks for its grant.)
class GrantHold {
public:
    GrantHold()
    {
        set_picture_decode_started_hook([s = state_](qint64, const QString& path) {
            std::unique_lock<std::mutex> lock(s->mutex);
            if (s->name.isEmpty() || !path.endsWith(s->name))
                return;
            s->name.clear();
            s->holding = true;
            s->changed.wait(lock, [&s] { return s->released; });
            s->holding = false;
        });
    }
    ~GrantHold()
    {
        resume();
        set_picture_decode_started_hook(nullptr);
    }
    GrantHold(const GrantHold&) = delete;
    GrantHold& operator=(const GrantHold&) = delete;
    void arm(const QString& name)
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->name = name;
        state_->released = false;
    }
    bool holding() const
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->holding;
    }
    void resume()
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        QString name;
        bool holding = false;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace kvl::test

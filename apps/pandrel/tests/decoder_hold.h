#pragma once
// Tests: a decoder process held stopped at the picture a test names, to see what the program does
// while a picture is on its way.
#include <QFile>
#include <QString>

#include <atomic>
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

} // namespace kvl::test

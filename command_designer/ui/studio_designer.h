#pragma once
#include "command_designer/caller_protocol.h"
#include "studio/core/project_file.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kvl {

class Protokoll_Main_Form;

// A sender that hands the line to a function (the studio: the device link's put_line).
class CallbackSender : public CommandSender {
public:
    explicit CallbackSender(std::function<void(const QByteArray&)> send)
        : send_(std::move(send)) { }
    void send_line(const QByteArray& line) override
    {
        if (send_)
            send_(line);
    }

private:
    std::function<void(const QByteArray&)> send_;
};

// The studio's one command-syntax designer, kept for the program's life and shared by every
// editor that builds command lines. The window is made on first use; unloading it drops the
// window, so the next use loads it afresh with the project's systems and lists of that moment.
class StudioDesigner {
public:
    // The designer's system lists come from `systems` (the project's systems, index 1..n) and
    // the device catalogue file.
    StudioDesigner(std::function<std::vector<SYS_Datensatz>()> systems, QString catalogue_file,
                   CommandSender* sender = nullptr);
    ~StudioDesigner();
    StudioDesigner(const StudioDesigner&) = delete;
    StudioDesigner& operator=(const StudioDesigner&) = delete;

    // The window (made when first asked for).
    Protokoll_Main_Form& form();
    bool exists() const { return form_ != nullptr; }

    // Shows the designer modally for a caller: hands over the caller's line trimmed, the longest
    // line it may return and the project folder. Returns the built line trimmed, or "" when the
    // user cancelled or another caller's designer is still open (busy).
    QString run(const QString& caller_line, const QString& project_folder, qint32 max_length = 230);
    bool busy() const { return busy_; }

    // Drops the window and everything it loaded (after the run, when called during one).
    void unload();

private:
    std::function<std::vector<SYS_Datensatz>()> systems_;
    QString catalogue_file_;
    CommandSender* sender_ = nullptr;
    std::unique_ptr<Protokoll_Main_Form> form_;
    bool busy_ = false;
    bool unload_after_run_ = false;
};

} // namespace kvl

#pragma once
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <optional>

#include "common/ui/text_registry.h"
#include "platform/control_link.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kvl {

class ControlLinkClient;

// "DDE-Client": the hidden window that remote-controls the virtual server over its control
// link. Loading it links to the server and starts the server program from the program folder
// when nothing answers; each text set into its text box is executed on the server. The test
// buttons are there for a person who shows the window.
class DDE_Client_form : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLedTickMs = 500;
    static constexpr int kRetryMs = 100;
    static constexpr int kRetryWindowMs = 3500;
    static constexpr int kProgendAttempts = 10;
    static constexpr int kProgendWaitMs = 100;

    // program_folder: where the server program is started from; topic: the control socket
    // (empty: the user's topic socket).
    DDE_Client_form(const QString& program_folder, const QString& topic = {}, QWidget* parent = nullptr);
    ~DDE_Client_form() override;

    // Links, or starts the server and keeps trying every 100 ms for 3.5 s. Also remakes a
    // dropped link. Nothing while linked.
    void load();
    // "WINCOM=Progend" while linked, repeated until the link drops (at most 10 times in 1 s).
    void unload();

    bool linked() const;
    // Why the control link cannot come up at all on the user's topic socket (nothing when it can,
    // or when a topic of its own was given).
    std::optional<RuntimeFolderProblem> folder_problem() const;
    // Sets the text box: the text is executed on the server (ignored while the link is down).
    void set_DDE_Textbox(const QString& text);
    // Executes directly; false when the link is down.
    bool execute(const QString& text);

    QLineEdit* DDE_Textbox() const { return textbox_; }
    QLabel* DDE_LED() const { return led_; }
    QPushButton* Command(int i) const; // 4..9
    // The server program this client started (0 when none).
    qint64 started_pid() const { return started_pid_; }
    // How many times the server was started.
    int starts() const { return starts_; }

    void Sprachtexte_setzen() { texts_.apply(); }

Q_SIGNALS:
    void linked_changed(bool linked);

private:
    void start_server();
    void retry();
    void refresh();
    void button(int i);

    QString program_folder_;
    QString topic_;
    ControlLinkClient* client_ = nullptr;
    QLineEdit* textbox_ = nullptr;
    QLabel* led_ = nullptr;
    QPushButton* buttons_[6] = {};
    QTimer* timer1_ = nullptr;
    QTimer* retry_ = nullptr;
    QElapsedTimer retry_clock_;
    bool started_this_load_ = false;
    bool minimize_pending_ = false;
    qint64 started_pid_ = 0;
    int starts_ = 0;
    TextRegistry texts_;
};

} // namespace kvl

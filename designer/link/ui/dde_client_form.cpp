/*
 * Drives the server through a ControlLinkClient: text put into the text box is executed over the
 * link, and the link's state comes back to the LED and one button's caption. load() begins a link;
 * the first failure starts the program detached, and a timer then repeats the attempt until the
 * link is up or a time window has passed. Flags shared by load(), start_server() and the link
 * handlers decide whether a start or a minimize command is still due. unload() stops the retries
 * and asks the server to end.
 */
#include "designer/link/ui/dde_client_form.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "common/ui/status_fields.h"
#include "platform/control_link.h"

namespace kvl {

namespace {
// Entry i belongs to Command(i + 4). These are captions only: button() decides what is sent, and
// refresh() rewrites the caption of entry 3 with the link state.
const char* const kButtonTexts[6] = {"CLICK=Protocol", "CLICK=Info", "CLICK=ERROR", "Start Server", "CLICK=DDE", "clear"};
} // namespace

DDE_Client_form::DDE_Client_form(const QString& program_folder, const QString& topic, QWidget* parent)
    : QWidget(parent, Qt::Window), program_folder_(program_folder), topic_(topic)
{
    setObjectName(QStringLiteral("DDE_Client_form"));
    setWindowTitle(QStringLiteral("DDE-Client"));
    setProperty("Tag", QStringLiteral("DDE_Client"));
    client_ = new ControlLinkClient(this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Textbox"), this), 0, 0);
    textbox_ = new QLineEdit(this);
    grid->addWidget(textbox_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("DDE-Link"), this), 1, 0);
    led_ = make_led(this, QStringLiteral("DDE_LED"));
    grid->addWidget(led_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("LinkExecute"), this), 2, 0);
    for (int i = 0; i < 6; ++i) {
        buttons_[i] = new QPushButton(QString::fromLatin1(kButtonTexts[i]), this);
        grid->addWidget(buttons_[i], 3 + i / 3, i % 3);
        connect(buttons_[i], &QPushButton::clicked, this, [this, i] { button(i + 4); });
    }

    connect(textbox_, &QLineEdit::textChanged, this, [this](const QString& t) { client_->execute(t); });
    connect(client_, &ControlLinkClient::linked_changed, this, [this](bool up) {
        // Only start_server() sets the flag, so a server that was already running is not
        // minimized. Clearing it first keeps a later relink from sending the command again.
        if (up && minimize_pending_) {
            minimize_pending_ = false;
            set_DDE_Textbox(QStringLiteral("WINCOM=Minimize"));
        }
        if (up)
            retry_->stop();
        refresh();
        Q_EMIT linked_changed(up);
    });
    // Failures of the attempts made by retry() arrive here too. started_this_load_ and the active
    // timer keep them from starting a second server.
    connect(client_, &ControlLinkClient::link_failed, this, [this] {
        // Nothing answers: start the server once per load, then keep trying.
        if (!started_this_load_ && !retry_->isActive()) {
            start_server();
            retry_clock_.start();
            retry_->start();
        }
    });

    timer1_ = new QTimer(this);
    timer1_->setInterval(kLedTickMs);
    connect(timer1_, &QTimer::timeout, this, &DDE_Client_form::refresh);
    timer1_->start();
    retry_ = new QTimer(this);
    retry_->setInterval(kRetryMs);
    connect(retry_, &QTimer::timeout, this, &DDE_Client_form::retry);
    refresh();
}

DDE_Client_form::~DDE_Client_form() = default;

QPushButton* DDE_Client_form::Command(int i) const
{
    // Command 4 is buttons_[0] and command 9 is buttons_[5]; other numbers give null.
    return i >= 4 && i <= 9 ? buttons_[i - 4] : nullptr;
}

bool DDE_Client_form::linked() const
{
    return client_->linked();
}

std::optional<RuntimeFolderProblem> DDE_Client_form::folder_problem() const
{
    return topic_.isEmpty() ? runtime_folder_problem() : std::nullopt;
}

void DDE_Client_form::load()
{
    if (client_->linked())
        return;
    // Reset before begin_link, because the link_failed handler reads it to decide whether a start
    // is still allowed.
    started_this_load_ = false;
    client_->begin_link(topic_);
}

void DDE_Client_form::start_server()
{
    // Set even when the start below fails, so a missing program is not launched again on each
    // retry.
    started_this_load_ = true;
    const QString program = QDir(program_folder_).filePath(QStringLiteral("tolvane"));
    qint64 pid = 0;
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(program_folder_);
    process.setStandardOutputFile(QProcess::nullDevice());
    // A missing program leaves the link down; the caller goes on without it.
    if (process.startDetached(&pid)) {
        started_pid_ = pid;
        ++starts_;
        minimize_pending_ = true;
    }
}

void DDE_Client_form::retry()
{
    // With one try per 100 ms the 3500 ms window allows about 35 tries, counted from the server
    // start and not from load().
    if (client_->linked() || retry_clock_.elapsed() >= kRetryWindowMs) {
        retry_->stop();
        return;
    }
    client_->begin_link(topic_);
}

void DDE_Client_form::refresh()
{
    const bool up = client_->linked();
    set_led(led_, up);
    buttons_[3]->setText(up ? QStringLiteral("WINCOM=Progend") : QStringLiteral("Start Server"));
}

void DDE_Client_form::set_DDE_Textbox(const QString& text)
{
    // QLineEdit emits no textChanged when the text stays equal, so the handler that executes it
    // would not run.
    if (textbox_->text() == text)
        client_->execute(text); // the same text again: executed again
    else
        textbox_->setText(text);
}

bool DDE_Client_form::execute(const QString& text)
{
    return client_->execute(text);
}

void DDE_Client_form::button(int i)
{
    const bool up = linked();
    switch (i) {
    case 4:
        // While linked this command bypasses the text box, which keeps its text; the down case
        // clears the box instead.
        if (up)
            execute(QStringLiteral("CLICK=Protocol"));
        else
            set_DDE_Textbox(QString());
        break;
    case 5: set_DDE_Textbox(up ? QStringLiteral("CLICK=Info") : QString()); break;
    case 6: set_DDE_Textbox(up ? QStringLiteral("CLICK=ERROR") : QString()); break;
    case 7:
        if (up) {
            execute(QStringLiteral("WINCOM=Progend"));
        } else {
            // Same steps as load() after its linked check, so this click may start the server once
            // more.
            started_this_load_ = false;
            client_->begin_link(topic_);
        }
        break;
    case 8: set_DDE_Textbox(up ? QStringLiteral("CLICK=DDE") : QString()); break;
    case 9: set_DDE_Textbox(QString()); break;
    default: break;
    }
}

void DDE_Client_form::unload()
{
    // Stopped first, so no pending tick links again to a server that is being ended.
    retry_->stop();
    minimize_pending_ = false;
    // The link is checked before each send, so an unlinked client sends nothing. In the worst case
    // ten waits of 100 ms hold the caller for about a second.
    for (int i = 0; i < kProgendAttempts && client_->linked(); ++i) {
        client_->execute(QStringLiteral("WINCOM=Progend"));
        if (client_->wait_unlinked(kProgendWaitMs))
            break;
    }
    refresh();
}

} // namespace kvl

/*
 * Wires the device link to the designer's windows. Received lines go from the link to the
 * dispatcher, which acts through the panel actions, while the raw chunks and lines also reach the
 * terminal if one exists. Requests of the link come back as signals and become dialogs, messages,
 * a busy cursor or indicator changes on the main window. The state borrows the link as its send
 * queue from construction until unload(), which runs once, on the main window's closing signal or
 * in the destructor, whichever comes first.
 */
#include "designer/link/ui/designer_link_windows.h"

#include <QLabel>

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/ui/status_fields.h"
#include "common/utilities.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/link/panel_actions.h"
#include "designer/link/ui/dde_client_form.h"
#include "designer/link/ui/designer_terminal.h"
#include "designer/link/ui/rs_eingabe.h"
#include "platform/sound.h"

namespace kvl {

// The link is made before the dispatcher because the dispatcher is constructed with a reference to
// it. Member order matters for the same reason: dispatcher_ is declared after link_ and so is
// destroyed first.
DesignerLinkWindows::DesignerLinkWindows(PandrelState& st, pandrel::MDIForm1& main, PanelActions& panel,
                                         QObject* parent)
    : QObject(parent), st_(st), main_(main), panel_(&panel)
{
    owner_.set_frame(&main_);
    link_ = std::make_unique<DesignerLink>(st_.Verbindungs_Param, st_.INI_Datei);
    dispatcher_ = std::make_unique<LineDispatcher>(st_, *panel_, *link_);
    dispatcher_->set_endpoints([this] { return link_->endpoints(); });
    dispatcher_->set_progend_notice([this] {
        // Inside the receive tick: its busy flag keeps the next line waiting.
        PromptService::message(&main_,
                               text(883, QStringLiteral("Simulation hat das Kommando:  -Programm beenden-  empfangen")),
                               text(884, QStringLiteral("RVP-Empfangs-Hinweis")), QMessageBox::Warning);
    });
    link_->set_line_handler([this](const QByteArray& line) { dispatcher_->Empfangszeile_auswerten(line); });
    st_.Sendepuffer = link_.get();
    st_.Popup_Countdown_extern = true; // the link's 100 ms timer counts the timed popups down

    DesignerLink* l = link_.get();
    connect(l, &DesignerLink::connection_dialog_requested, this, [this] { show_connection_dialog(); });
    connect(l, &DesignerLink::message_requested, this, &DesignerLinkWindows::show_message);
    // One cursor object is kept for each open under way, so a nested open that ends does not end
    // the outer one's busy cursor. A surplus "not busy" is ignored.
    connect(l, &DesignerLink::busy_changed, this, [this](bool busy) {
        if (busy)
            busy_.emplace_back();
        else if (!busy_.empty())
            busy_.pop_back();
    });
    // Example: the link wrote "A" and the toolbox then wrote "B". An empty text from the link
    // leaves "B" standing, because the label no longer equals link_status_.
    connect(l, &DesignerLink::status_text_changed, this, [this](const QString& t) {
        QLabel* label = main_.Design_Progr_InfoLabel();
        // The link takes back only its own text: the toolbox may have written since.
        if (label && (!t.isEmpty() || label->text() == link_status_))
            label->setText(t);
        link_status_ = t;
    });
    connect(l, &DesignerLink::tcp_state_changed, &owner_, &LinkDialogOwner::tcp_state_changed);
    connect(l, &DesignerLink::connection_text_changed, this, [this](const QString& t) {
        if (QLabel* label = main_.Verbindung_Daten())
            label->setText(t);
    });
    // The indicator has two looks here: Green lights it, and any other state shows it unlit.
    connect(l, &DesignerLink::serial_led_changed, this, [this](LedState s) {
        if (QLabel* led = main_.RS232_Verbindung_LED())
            set_led(led, s == LedState::Green);
    });
    connect(l, &DesignerLink::tcp_led_changed, this, [this](LedState s) {
        if (QLabel* led = main_.TCPIP_Verbindung_LED())
            set_led(led, s == LedState::Green);
    });
    connect(l, &DesignerLink::chunk_received, this, [this](const QByteArray& chunk) {
        if (terminal_)
            terminal_->append_received(chunk);
    });
    connect(l, &DesignerLink::line_received, this, [this](const QByteArray& line) {
        if (terminal_)
            terminal_->line_received(line);
    });
    connect(l, &DesignerLink::watch_stop_requested, this, [this] {
        if (terminal_)
            terminal_->stop_watch();
    });
    connect(l, &DesignerLink::popup_tick, this, [this] { panel_->popup_countdown_tick(); });

    main_.set_command(DesignerCommand::Verbindung, [this] { show_connection_dialog(); });
    main_.set_command(DesignerCommand::Terminal, [this] { open_terminal(); });
    // A file name is passed on only over an existing link; this neither creates the client nor
    // starts the server. Going through the text box, the same path loaded twice is executed twice.
    connect(&main_, &pandrel::MDIForm1::studio_reference_loaded, this, [this](const QString& path) {
        if (dde_ && dde_->linked())
            dde_->set_DDE_Textbox(QStringLiteral("FILE=") + trim_blanks(path));
    });
    connect(&main_, &pandrel::MDIForm1::closing, this, &DesignerLinkWindows::unload);
}

DesignerLinkWindows::~DesignerLinkWindows()
{
    // Runs while link_ and dispatcher_ still exist; it does nothing if the main window's closing
    // signal already did the work.
    unload();
}

pandrel::RS_EINGABE* DesignerLinkWindows::connection_dialog() const
{
    return dialog_;
}

pandrel::KVL_Studio_Terminal* DesignerLinkWindows::terminal() const
{
    return terminal_;
}

void DesignerLinkWindows::set_panel_actions(PanelActions& panel)
{
    // Both have to change together: the popup tick uses panel_, while received lines go through
    // the dispatcher's own setting.
    panel_ = &panel;
    dispatcher_->set_panel(panel);
}

void DesignerLinkWindows::show_message(const QString& t, const QString& title, bool do_beep)
{
    if (do_beep)
        beep();
    // Taken once, so that focus goes back to the same window the message was shown over. The
    // QPointer turns null if that window is deleted while the message is open.
    const QPointer<QWidget> over = owner_.owner();
    PromptService::message(over, t, title, QMessageBox::Information);
    owner_.give_back(over);
}

int DesignerLinkWindows::show_connection_dialog()
{
    // A second modal dialog is refused whether this class shows the first one or the link reports
    // one as showing.
    if (dialog_ || link_->connection_dialog_showing())
        return -1;
    // True only when the main window has the reference field and it holds more than blanks.
    const bool reference = main_.PROJEKT_StudioRef() && !trim_blanks(main_.PROJEKT_StudioRef()->text()).isEmpty();
    const QPointer<QWidget> over = owner_.owner();
    pandrel::RS_EINGABE dialog(
        st_, *link_, reference, [this] { return dde_client(true); }, over);
    connect(&dialog, &pandrel::RS_EINGABE::watch_stop_requested, this, [this] {
        if (terminal_)
            terminal_->stop_watch();
    });
    // The dialog lives on the stack, so the pointer is valid only during exec() and is cleared
    // before the owner is told about the close.
    dialog_ = &dialog;
    const int r = dialog.exec();
    dialog_ = nullptr;
    // The second argument is true only if the dialog was accepted and the TCP attempt is still
    // under way.
    owner_.dialog_closed(over, r == QDialog::Accepted && link_->tcp_state() == TcpState::Connecting);
    return r;
}

pandrel::KVL_Studio_Terminal* DesignerLinkWindows::open_terminal()
{
    // Made once and kept: closing the terminal only hides it, so its text and watch table are
    // there on the next call.
    if (!terminal_) {
        terminal_ = new pandrel::KVL_Studio_Terminal(*link_, st_.Fenster_Opt.TerminalOnTop, &main_);
    }
    // The reference project may have changed since the terminal was made.
    terminal_->Terminal_Watchdog_DataPath = Pfad_aus_Dateipfad(st_.studio_reference());
    terminal_->show();
    terminal_->raise();
    terminal_->activateWindow();
    return terminal_;
}

DDE_Client_form* DesignerLinkWindows::dde_client(bool load)
{
    // topic_ is handed over at creation, so set_control_topic has no effect on a client that
    // already exists.
    if (!dde_ && load)
        dde_ = new DDE_Client_form(st_.App_Pfad, topic_, &main_);
    if (dde_ && load)
        dde_->load();
    return dde_;
}

void DesignerLinkWindows::unload()
{
    if (unloaded_)
        return;
    // Set before the work starts, because ending the server waits and a second call must not run
    // the same steps again.
    unloaded_ = true;
    if (dde_) {
        dde_->unload();
        delete dde_;
    }
    link_->set_timers_running(false);
    link_->close_all();
    // The queue is taken back only if it is still this link; another one set in the meantime
    // stays.
    if (st_.Sendepuffer == link_.get())
        st_.Sendepuffer = nullptr;
    st_.Popup_Countdown_extern = false;
    // The terminal holds a reference to the link, so it has to go while link_ still exists.
    // Deleting a null pointer is harmless when none was opened.
    delete terminal_;
}

} // namespace kvl

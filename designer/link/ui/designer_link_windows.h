#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "common/ui/editor_support.h"
#include "common/ui/link_dialog_owner.h"
#include "designer/link/designer_link.h"
#include "designer/link/line_dispatcher.h"

namespace kvl {

class DDE_Client_form;
class PanelActions;
struct PandrelState;

namespace pandrel {
class MDIForm1;
class KVL_Studio_Terminal;
class RS_EINGABE;
} // namespace pandrel

// The designer's device link with its windows: the link, the dispatcher acting through the
// panel actions, the connection dialog, the terminal and the virtual server's control client.
// It hands the link to the state as its send queue, answers the link's requests with windows
// and the prompt service, shows the link's indicators on the main window, and ends the
// virtual server when the main window closes.
class DesignerLinkWindows : public QObject {
    Q_OBJECT
public:
    DesignerLinkWindows(PandrelState& st, pandrel::MDIForm1& main, PanelActions& panel, QObject* parent = nullptr);
    ~DesignerLinkWindows() override;

    DesignerLink& link() { return *link_; }
    LineDispatcher& dispatcher() { return *dispatcher_; }
    // The panel actions the dispatcher uses (the simulation may take over).
    void set_panel_actions(PanelActions& panel);

    // The control socket of the virtual server (tests; empty: the user's topic socket).
    void set_control_topic(const QString& topic) { topic_ = topic; }

    // RS_EINGABE modally; -1 while one is showing.
    int show_connection_dialog();
    // The connection dialog while it shows.
    pandrel::RS_EINGABE* connection_dialog() const;
    // Opens (or shows again) the terminal.
    pandrel::KVL_Studio_Terminal* open_terminal();
    pandrel::KVL_Studio_Terminal* terminal() const;
    // The window the link's dialogs and messages go over: the terminal when the user last worked
    // in it (or started the attempt under way from it), else the main window.
    QWidget* owner() const { return owner_.owner(); }
    // The control client, loaded on first use; null when not loaded and !load.
    DDE_Client_form* dde_client(bool load);

    // The end: "WINCOM=Progend" to the virtual server, link closed, windows gone.
    void unload();

private:
    void show_message(const QString& text, const QString& title, bool beep);

    PandrelState& st_;
    pandrel::MDIForm1& main_;
    PanelActions* panel_;
    LinkDialogOwner owner_;
    QString link_status_; // the link's last text on the status line
    std::vector<BusyCursor> busy_; // one per open() under way (opens nest through the dialog)
    std::unique_ptr<DesignerLink> link_;
    std::unique_ptr<LineDispatcher> dispatcher_;
    QPointer<pandrel::KVL_Studio_Terminal> terminal_;
    QPointer<DDE_Client_form> dde_;
    QPointer<pandrel::RS_EINGABE> dialog_;
    QString topic_;
    bool unloaded_ = false;
};

} // namespace kvl

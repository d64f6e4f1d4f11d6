#include "apps/korvex/korvex_program.h"

#include "common/ui/text_paste.h"
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "command_designer/ui/studio_designer.h"
#include "studio/code_libraries/port_file.h"
#include "studio/code_libraries/rs_text_files.h"
#include "studio/code_libraries/ui/ir_main.h"
#include "studio/code_libraries/ui/rs_main.h"
#include "studio/core/ui/main_window.h"
#include "studio/events/ui/event_openers.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"
#include "studio/response_eib/ui/eib_main_form.h"
#include "studio/response_eib/ui/response_context.h"
#include "transfer/ftp_window_setup.h"
#include "transfer/ui/ftp_main_form.h"
#include "transfer/ui/maintenance_openers.h"

namespace kvl {

KorvexProgram::KorvexProgram() = default;

KorvexProgram::~KorvexProgram()
{
    // Library windows go before the host they use.
    for (QMdiSubWindow* s : frame_.mdi_area()->subWindowList())
        if (qobject_cast<IR_Main*>(s->widget()) || qobject_cast<RS_Main*>(s->widget()))
            delete s;
    designer_.reset();
    designer_sender_.reset();
    library_host_.reset();
    link_.reset();
}

bool KorvexProgram::start(const MDIForm1::LoadOptions& options)
{
    guard_text_pastes(); // no text field waits for the owner of the clipboard
    if (!frame_.load(options))
        return false;

    // The device link: opened on demand only; its windows belong to the frame.
    link_ = std::make_unique<DeviceLink>(state_.link.Verbindungs_Param, state_.INI_Datei);
    DeviceLink& link = *link_;
    MDIForm1& frame = frame_;
    attach_link_windows(link, &frame, frame.mdi_area());
    QObject::connect(&link, &DeviceLink::status_text_changed, frame.RS_Progr_InfoLabel(), [&frame](const QString& t) {
        frame.RS_Progr_InfoLabel()->setText(t);
        frame.RS_Progr_InfoLabel()->repaint(); // shown at once, also while the link is being opened
    });
    QObject::connect(&link, &DeviceLink::connection_text_changed, frame.Verbindung_Daten(), &QLabel::setText);
    QObject::connect(&link, &DeviceLink::serial_led_changed, &frame, [&frame](LedState s) {
        frame.set_led(frame.RS232_Verbindung_LED(), s == LedState::Green);
    });
    QObject::connect(&link, &DeviceLink::tcp_led_changed, &frame, [&frame](LedState s) {
        frame.set_led(frame.TCPIP_Verbindung_LED(), s == LedState::Green);
    });
    QObject::connect(&frame, &MDIForm1::closing, &link, [&link] { link.close_all(); });

    KVL_Studio_Mainform* main_form = frame.main_form();
    KorvexState& state = state_;
    main_form->set_command(StudioCommand::Connection, [&link] { show_connection_dialog(link); });
    main_form->set_command(StudioCommand::Terminal,
                           [&link, &state] { open_terminal(link, state.Studio_Opt.TerminalOnTop); });
    // The IR and RS library windows open in the frame's MDI area.
    library_host_ = std::make_unique<LibraryHost>(state, &link, frame.mdi_area());
    LibraryHost& host = *library_host_;
    host.set_ir_counter = [&frame](const QString& t) { frame.IR_Main_ZaehlerLabel()->setText(t); };
    host.set_rs_counter = [&frame](const QString& t) { frame.RS_Main_ZaehlerLabel()->setText(t); };
    host.set_info_label = [&frame](const QString& t) { frame.RS_Progr_InfoLabel()->setText(t); };
    host.ir_last_window_closed = [main_form](bool saved_into_project) {
        main_form->set_window_state(Qt::WindowMaximized);
        if (saved_into_project)
            main_form->show_ports();
    };
    host.rs_last_window_closed = host.ir_last_window_closed;

    // The studio's one command-syntax designer, shared by the editors.
    designer_sender_ = std::make_unique<CallbackSender>([&link](const QByteArray& line) { link.put_line(line); });
    designer_ = std::make_unique<StudioDesigner>([&state] { return state.projekt.SYS_Daten; }, state.catalogue(),
                                                 designer_sender_.get());
    // Its lists are the open project's: each project change unloads it, the next use reads afresh.
    StudioDesigner& designer = *designer_;
    QObject::connect(main_form, &KVL_Studio_Mainform::project_switched, &frame, [&designer] { designer.unload(); });
    set_openers();
    // Closing the studio: each library window asks its own question first.
    ask_library_windows_before_closing(&frame, frame.mdi_area());
    QObject::connect(main_form, &KVL_Studio_Mainform::end_program_requested, &frame, [&link] {
        link.close_all();
        QCoreApplication::exit(0);
    });
    frame.showMaximized();
    return true;
}

void KorvexProgram::set_openers()
{
    KorvexState& state = state_;
    MDIForm1& frame = frame_;
    DeviceLink& link = *link_;
    LibraryHost& library_host = *library_host_;
    StudioDesigner& designer = *designer_;
    KVL_Studio_Mainform* main_form = frame.main_form();
    auto events = [&state, &designer, &link, main_form] {
        return events_context(state, &designer, main_form->Project_Name()->text(), &link);
    };
    auto response_eib = [&state, &designer, &link, &frame] {
        return response_eib_context(state, &link, &frame, &designer);
    };

    StudioOpeners o;
    o.ir_window = [&library_host](qint16 dev, qint16 port, const QString& file) {
        return open_ir_window(library_host, dev, port, file) != nullptr;
    };
    o.rs_window = [&library_host](qint16 dev, qint16 port, const QString& file, qint16 max_rows) {
        return open_rs_window(library_host, dev, port, file, max_rows) != nullptr;
    };
    o.response_editor = [response_eib](qint16 dev, qint16 port, const QString& file, qint16 limit) {
        ResponseEibContext ctx = response_eib();
        show_response_editor(ctx, dev, port, file, limit);
    };
    o.eib_editor = [response_eib](qint16 dev, const QString& file, const QString& name, int variables) {
        ResponseEibContext ctx = response_eib();
        show_eib_editor(ctx, dev, file, name, variables);
    };
    o.relay_names = [events, &frame](qint16 dev, const QString& count, const QString& file) {
        EventsContext ctx = events();
        open_relay_names(ctx, &frame, count, file, dev);
    };
    o.rsc_limited_copy = &RS_RSCDatei_begrenzt_kopieren;
    auto event_command = [events, &frame](bool (*command)(EventsContext&, QWidget*, qint16)) {
        return [events, &frame, command](qint16 dev) {
            EventsContext ctx = events();
            return command(ctx, &frame, dev);
        };
    };
    o.new_email = event_command(&new_email);
    o.edit_email = event_command(&edit_email);
    o.email_from_library = event_command(&email_from_library);
    o.delete_email = event_command(&delete_email);
    o.new_macro = event_command(&new_macro);
    o.edit_macro = event_command(&edit_macro);
    o.macro_from_library = event_command(&macro_from_library);
    o.delete_macro = event_command(&delete_macro);
    auto system_macro = [events, &frame](bool (*command)(EventsContext&, QWidget*, qint16, SystemMacro)) {
        return [events, &frame, command](qint16 dev, bool end) {
            EventsContext ctx = events();
            return command(ctx, &frame, dev, end ? SystemMacro::End : SystemMacro::Start);
        };
    };
    o.edit_system_macro = system_macro(&edit_system_macro);
    o.delete_system_macro = system_macro(&delete_system_macro);
    o.system_macro_from_library = system_macro(&system_macro_from_library);
    o.variable_names = [events, &frame](qint16 dev, int count) {
        EventsContext ctx = events();
        open_variable_names(ctx, &frame, dev, count);
    };
    o.input_events = [events, &frame](qint16 dev, qint16 push, qint16 release) {
        EventsContext ctx = events();
        return open_input_events(ctx, &frame, dev, push, release);
    };
    o.radio_events = [events, &frame](qint16 dev, qint16 push, qint16 release) {
        EventsContext ctx = events();
        return open_radio_events(ctx, &frame, dev, push, release);
    };
    o.card_transfer = [&state, &frame](const SYS_Datensatz& s, const QStringList& files) {
        open_card_transfer(state, s, files, &frame);
    };
    o.link_transfer = [&state, &link, &frame](const SYS_Datensatz& s, const QStringList& files) {
        open_link_transfer(state, link, s, files, &frame);
    };
    o.ftp_window = [&state, &frame](const SYS_Datensatz& s) {
        FtpWindowMembers m = ftp_studio_members(s.DevNr, s.IP, s.Dev_ID, s.smart_ref(), state.project_folder());
        m.program_folder = state.App_Pfad;
        m.studio_ini = state.INI_Datei;
        return run_ftp_window(m, &frame);
    };
    o.config_assistant = [&link, &frame](const SYS_Datensatz& s) { open_config_assistant(link, s, &frame); };
    o.firmware_update = [&link, &state, &frame] { open_firmware_update(state, link, &frame); };
    o.put_line = [&link](const QByteArray& line) { link.put_line(line); };
    main_form->set_openers(std::move(o));
}

} // namespace kvl

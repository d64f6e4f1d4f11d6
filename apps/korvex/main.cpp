#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "command_designer/ui/studio_designer.h"
#include "common/ui/prompt.h"
#include "common/ui/qt_texts.h"
#include "studio/code_libraries/port_file.h"
#include "studio/code_libraries/rs_text_files.h"
#include "studio/code_libraries/ui/ir_main.h"
#include "studio/code_libraries/ui/rs_main.h"
#include "studio/core/korvex_state.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"
#include "studio/link/device_link.h"
#include "studio/events/ui/event_openers.h"
#include "studio/link/ui/link_windows.h"
#include "studio/response_eib/ui/eib_main_form.h"
#include "studio/response_eib/ui/response_context.h"
#include "transfer/ftp_window_setup.h"
#include "transfer/ui/ftp_main_form.h"
#include "transfer/ui/maintenance_openers.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvex"));
    QApplication::setApplicationVersion(kvl::korvex_version());
    const kvl::GermanQtTexts german_qt_texts; // Qt's own dialogs speak German too

    kvl::KorvexState state;
    kvl::MDIForm1 frame(state);
    kvl::MDIForm1::LoadOptions options;
    options.arguments = app.arguments().mid(1);
    if (!frame.load(options))
        return 1;

    // The device link: opened on demand only; its windows belong to the frame.
    kvl::DeviceLink link(state.link.Verbindungs_Param, state.INI_Datei);
    kvl::attach_link_windows(link, &frame, frame.mdi_area());
    QObject::connect(&link, &kvl::DeviceLink::status_text_changed, frame.RS_Progr_InfoLabel(), [&frame](const QString& t) {
        frame.RS_Progr_InfoLabel()->setText(t);
        frame.RS_Progr_InfoLabel()->repaint(); // shown at once, also while the link is being opened
    });
    QObject::connect(&link, &kvl::DeviceLink::connection_text_changed, frame.Verbindung_Daten(), &QLabel::setText);
    QObject::connect(&link, &kvl::DeviceLink::serial_led_changed, &frame, [&frame](kvl::LedState s) {
        frame.set_led(frame.RS232_Verbindung_LED(), s == kvl::LedState::Green);
    });
    QObject::connect(&link, &kvl::DeviceLink::tcp_led_changed, &frame, [&frame](kvl::LedState s) {
        frame.set_led(frame.TCPIP_Verbindung_LED(), s == kvl::LedState::Green);
    });
    QObject::connect(&frame, &kvl::MDIForm1::closing, &link, [&link] { link.close_all(); });

    kvl::KVL_Studio_Mainform* main_form = frame.main_form();
    main_form->set_command(kvl::StudioCommand::Connection, [&link] { kvl::show_connection_dialog(link); });
    main_form->set_command(kvl::StudioCommand::Terminal,
                           [&link, &state] { kvl::open_terminal(link, state.Studio_Opt.TerminalOnTop); });
    // The IR and RS library windows open in the frame's MDI area.
    kvl::LibraryHost library_host(state, &link, frame.mdi_area());
    library_host.set_ir_counter = [&frame](const QString& t) { frame.IR_Main_ZaehlerLabel()->setText(t); };
    library_host.set_rs_counter = [&frame](const QString& t) { frame.RS_Main_ZaehlerLabel()->setText(t); };
    library_host.set_info_label = [&frame](const QString& t) { frame.RS_Progr_InfoLabel()->setText(t); };
    library_host.ir_last_window_closed = [main_form](bool saved_into_project) {
        main_form->set_window_state(Qt::WindowMaximized);
        if (saved_into_project) main_form->show_ports();
    };
    library_host.rs_last_window_closed = library_host.ir_last_window_closed;

    // The studio's one command-syntax designer, shared by the editors.
    kvl::CallbackSender designer_sender([&link](const QByteArray& line) { link.put_line(line); });
    kvl::StudioDesigner designer([&state] { return state.projekt.SYS_Daten; }, state.catalogue(), &designer_sender);
    auto events = [&state, &designer, &link, main_form] {
        return kvl::events_context(state, &designer, main_form->Project_Name()->text(), &link);
    };
    auto response_eib = [&state, &designer, &link, &frame] {
        return kvl::response_eib_context(state, &link, &frame, &designer);
    };

    kvl::StudioOpeners o;
    o.ir_window = [&library_host](qint16 dev, qint16 port, const QString& file) {
        return kvl::open_ir_window(library_host, dev, port, file) != nullptr;
    };
    o.rs_window = [&library_host](qint16 dev, qint16 port, const QString& file, qint16 max_rows) {
        return kvl::open_rs_window(library_host, dev, port, file, max_rows) != nullptr;
    };
    o.response_editor = [response_eib](qint16 dev, qint16 port, const QString& file, qint16 limit) {
        kvl::ResponseEibContext ctx = response_eib();
        kvl::show_response_editor(ctx, dev, port, file, limit);
    };
    o.eib_editor = [response_eib](qint16 dev, const QString& file, const QString& name, int variables) {
        kvl::ResponseEibContext ctx = response_eib();
        kvl::show_eib_editor(ctx, dev, file, name, variables);
    };
    o.relay_names = [events, &frame](qint16 dev, const QString& count, const QString& file) {
        kvl::EventsContext ctx = events();
        kvl::open_relay_names(ctx, &frame, count, file, dev);
    };
    o.rsc_limited_copy = [](const QString& source, const QString& target, int rows) {
        const kvl::RscLimitedCopy r = kvl::RS_RSCDatei_begrenzt_kopieren(source, target, rows);
        kvl::LimitedCopyOutcome out;
        out.ok = r.ok();
        if (r.status == kvl::RscCopyStatus::WriteError)
            out.message = r.reason;
        else if (!out.ok)
            out.message = kvl::port_file_bad_text(source, QByteArrayLiteral("RSC_"));
        return out;
    };
    auto event_command = [events, &frame](bool (*command)(kvl::EventsContext&, QWidget*, qint16)) {
        return [events, &frame, command](qint16 dev) {
            kvl::EventsContext ctx = events();
            return command(ctx, &frame, dev);
        };
    };
    o.new_email = event_command(&kvl::new_email);
    o.edit_email = event_command(&kvl::edit_email);
    o.email_from_library = event_command(&kvl::email_from_library);
    o.delete_email = event_command(&kvl::delete_email);
    o.new_macro = event_command(&kvl::new_macro);
    o.edit_macro = event_command(&kvl::edit_macro);
    o.macro_from_library = event_command(&kvl::macro_from_library);
    o.delete_macro = event_command(&kvl::delete_macro);
    auto system_macro = [events, &frame](bool (*command)(kvl::EventsContext&, QWidget*, qint16, kvl::SystemMacro)) {
        return [events, &frame, command](qint16 dev, bool end) {
            kvl::EventsContext ctx = events();
            return command(ctx, &frame, dev, end ? kvl::SystemMacro::End : kvl::SystemMacro::Start);
        };
    };
    o.edit_system_macro = system_macro(&kvl::edit_system_macro);
    o.delete_system_macro = system_macro(&kvl::delete_system_macro);
    o.system_macro_from_library = system_macro(&kvl::system_macro_from_library);
    o.variable_names = [events, &frame](qint16 dev, int count) {
        kvl::EventsContext ctx = events();
        kvl::open_variable_names(ctx, &frame, dev, count);
    };
    o.input_events = [events, &frame](qint16 dev, qint16 push, qint16 release) {
        kvl::EventsContext ctx = events();
        return kvl::open_input_events(ctx, &frame, dev, push, release);
    };
    o.radio_events = [events, &frame](qint16 dev, qint16 push, qint16 release) {
        kvl::EventsContext ctx = events();
        return kvl::open_radio_events(ctx, &frame, dev, push, release);
    };
    o.card_transfer = [&state, &frame](const kvl::SYS_Datensatz& s, const QStringList& files) {
        kvl::open_card_transfer(state, s, files, &frame);
    };
    o.link_transfer = [&state, &link, &frame](const kvl::SYS_Datensatz& s, const QStringList& files) {
        kvl::open_link_transfer(state, link, s, files, &frame);
    };
    o.ftp_window = [&state, &frame](const kvl::SYS_Datensatz& s) {
        kvl::FtpWindowMembers m =
            kvl::ftp_studio_members(s.DevNr, s.IP, s.Dev_ID, s.smart_ref(), state.project_folder());
        m.program_folder = state.App_Pfad;
        m.studio_ini = state.INI_Datei;
        return kvl::run_ftp_window(m, &frame);
    };
    o.config_assistant = [&link, &frame](const kvl::SYS_Datensatz& s) { kvl::open_config_assistant(link, s, &frame); };
    o.firmware_update = [&link, &state, &frame] { kvl::open_firmware_update(state, link, &frame); };
    o.put_line = [&link](const QByteArray& line) { link.put_line(line); };
    main_form->set_openers(std::move(o));
    // Closing the studio: each library window asks its own question first.
    kvl::ask_library_windows_before_closing(&frame, frame.mdi_area());
    QObject::connect(main_form, &kvl::KVL_Studio_Mainform::end_program_requested, &app, [&link] {
        link.close_all();
        QCoreApplication::exit(0);
    });
    frame.showMaximized();
    const int rc = app.exec();
    // Library windows go before the host they use.
    for (QMdiSubWindow* s : frame.mdi_area()->subWindowList())
        if (qobject_cast<kvl::IR_Main*>(s->widget()) || qobject_cast<kvl::RS_Main*>(s->widget())) delete s;
    return rc;
}

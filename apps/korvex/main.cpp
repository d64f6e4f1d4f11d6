#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "common/ui/prompt.h"
#include "common/ui/qt_texts.h"
#include "studio/code_libraries/ui/ir_main.h"
#include "studio/code_libraries/ui/rs_main.h"
#include "studio/core/korvex_state.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"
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
    main_form->set_command(kvl::StudioCommand::FirmwareUpdate,
                           [&link, &state, &frame] { kvl::open_firmware_update(state, link, &frame); });
    // The IR and RS library windows open in the frame's MDI area.
    kvl::LibraryHost library_host(state, &link, frame.mdi_area());
    library_host.set_ir_counter = [&frame](const QString& t) { frame.IR_Main_ZaehlerLabel()->setText(t); };
    library_host.set_rs_counter = [&frame](const QString& t) { frame.RS_Main_ZaehlerLabel()->setText(t); };
    library_host.set_info_label = [&frame](const QString& t) { frame.RS_Progr_InfoLabel()->setText(t); };
    library_host.ir_last_window_closed = [main_form](bool saved_into_project) {
        if (saved_into_project) main_form->show_ports();
    };
    library_host.rs_last_window_closed = library_host.ir_last_window_closed;
    main_form->set_command(kvl::StudioCommand::IrcLibrary,
                           [&library_host] { kvl::open_ir_window(library_host, 0, 0, QString()); });
    main_form->set_command(kvl::StudioCommand::RscLibrary,
                           [&library_host] { kvl::open_rs_window(library_host, 0, 0, QString(), 0); });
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

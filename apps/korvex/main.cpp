#include <QApplication>
#include <QLabel>

#include "common/ui/prompt.h"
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

    kvl::KorvexState state;
    kvl::MDIForm1 frame(state);
    kvl::MDIForm1::LoadOptions options;
    options.arguments = app.arguments().mid(1);
    if (!frame.load(options))
        return 1;

    // The device link: opened on demand only; its windows belong to the frame.
    kvl::DeviceLink link(state.Verbindungs_Param, state.INI_Datei);
    kvl::attach_link_windows(link, &frame, frame.mdi_area());
    QObject::connect(&link, &kvl::DeviceLink::status_text_changed, frame.RS_Progr_InfoLabel, [&frame](const QString& t) {
        frame.RS_Progr_InfoLabel->setText(t);
        frame.RS_Progr_InfoLabel->repaint(); // shown at once, also while the link is being opened
    });
    QObject::connect(&link, &kvl::DeviceLink::connection_text_changed, frame.Verbindung_Daten, &QLabel::setText);
    QObject::connect(&link, &kvl::DeviceLink::serial_led_changed, &frame, [&frame](kvl::LedState s) {
        frame.set_led(frame.RS232_Verbindung_LED, s == kvl::LedState::Green);
    });
    QObject::connect(&link, &kvl::DeviceLink::tcp_led_changed, &frame, [&frame](kvl::LedState s) {
        frame.set_led(frame.TCPIP_Verbindung_LED, s == kvl::LedState::Green);
    });
    QObject::connect(&frame, &kvl::MDIForm1::closing, &link, [&link] { link.close_all(); });

    kvl::KVL_Studio_Mainform* main_form = frame.main_form();
    main_form->set_command(kvl::StudioCommand::Connection, [&link] { kvl::show_connection_dialog(link); });
    main_form->set_command(kvl::StudioCommand::Terminal,
                           [&link, &state] { kvl::open_terminal(link, state.Studio_Opt.TerminalOnTop); });
    main_form->set_command(kvl::StudioCommand::FirmwareUpdate,
                           [&link, &state, &frame] { kvl::open_firmware_update(state, link, &frame); });
    QObject::connect(main_form, &kvl::KVL_Studio_Mainform::end_program_requested, &app, [&link] {
        link.close_all();
        QCoreApplication::exit(0);
    });
    frame.showMaximized();
    return app.exec();
}

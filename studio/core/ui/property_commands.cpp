// Property and operation page commands of the main window, and the wiring of the openers.
#include "common/utilities.h"
#include "studio/core/port_commands.h"
#include "studio/core/ui/main_window.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace kvl {

void KVL_Studio_Mainform::wire_page_commands()
{
    // The tick marks of the input and radio events follow their files.
    input_funk_checktimer_ = new QTimer(this);
    input_funk_checktimer_->setInterval(1000);
    connect(input_funk_checktimer_, &QTimer::timeout, this, [this] { input_radio_tick(); });
    input_funk_checktimer_->start();
    connect(mnu_extras_irc_, &QAction::triggered, this, [this] { free_library_window(true); });
    connect(mnu_extras_rsc_, &QAction::triggered, this, [this] { free_library_window(false); });
    connect(mnu_extras_firmware_update_, &QAction::triggered, this, [this] {
        if (openers_.firmware_update)
            openers_.firmware_update();
    });
}

void KVL_Studio_Mainform::set_openers(StudioOpeners openers)
{
    openers_ = std::move(openers);
    update_command_entries();
}

void KVL_Studio_Mainform::update_opener_buttons()
{
    const StudioOpeners& o = openers_;
    mnu_extras_irc_->setEnabled(bool(o.ir_window));
    mnu_extras_rsc_->setEnabled(bool(o.rs_window));
    mnu_extras_firmware_update_->setEnabled(bool(o.firmware_update));
    const bool transfer[3] = {bool(o.card_transfer), bool(o.link_transfer), bool(o.ftp_window)};
    for (int i = 0; i < 3; ++i)
        transfer_mode_[size_t(i)]->setEnabled(transfer_allowed_[size_t(i)] && transfer[i]);
    config_assistent_->setEnabled(bool(o.config_assistant));

    const bool input_view = in_out_mode_[1]->isChecked();
    const int sys = chosen_system(0);
    for (int n = 1; n <= kPortRows; ++n) {
        const PortKind kind = port_kind(port_id_label_[size_t(n)]->text());
        port_neu_button_[size_t(n)]->setEnabled(port_command_available(kind, 0, input_view));
        port_biblio_button_[size_t(n)]->setEnabled(port_command_available(kind, 1, input_view));
        port_bearbeiten_button_[size_t(n)]->setEnabled(port_command_available(kind, 2, input_view));
        port_loesch_button_[size_t(n)]->setEnabled(port_command_available(kind, 3, input_view));
        // Five client slots: a later TCP port has no address to edit.
        const int slot = sys > 0 ? tcp_port_number(st_, sys, n) : 0;
        port_ip_button_[size_t(n)]->setEnabled(slot >= 1 && slot <= 5);
    }

    const std::pair<QPushButton*, bool> props[] = {
        {property_neu_[0], bool(o.new_email)},
        {property_neu_[1], bool(o.new_macro)},
        {property_bibliothek_[0], bool(o.email_from_library)},
        {property_bibliothek_[1], bool(o.macro_from_library)},
        {property_bearbeiten_[0], bool(o.edit_email)},
        {property_bearbeiten_[1], bool(o.edit_macro)},
        {property_bearbeiten_[2], bool(o.variable_names)},
        {property_loeschen_[0], bool(o.delete_email)},
        {property_loeschen_[1], bool(o.delete_macro)},
        {property_startmacro_[0], bool(o.edit_system_macro)},
        {property_startmacro_[1], bool(o.delete_system_macro)},
        {property_startmacro_[2], bool(o.system_macro_from_library)},
        {property_endemacro_[0], bool(o.edit_system_macro)},
        {property_endemacro_[1], bool(o.delete_system_macro)},
        {property_endemacro_[2], bool(o.system_macro_from_library)},
        {input_sys_inputs_config_, bool(o.input_events)},
        {input_sys_funk_config_, bool(o.radio_events)},
    };
    for (const auto& [button, on] : props)
        button->setEnabled(on);
    rvp_designer_starten_->setEnabled(true); // the designer is a program of the suite
}

void KVL_Studio_Mainform::on_property_command(const QString& which, int)
{
    const int k = chosen_system(1);
    if (k < 1)
        return;
    const SYS_Datensatz& s = st_.projekt.sys(k);
    const qint16 dev = s.DevNr;
    const int sep = which.lastIndexOf(QLatin1Char('_'));
    const QString button = which.left(sep);
    const int i = which.mid(sep + 1).toInt();
    const StudioOpeners& o = openers_;
    auto run = [dev](const std::function<bool(qint16)>& f) { return f && f(dev); };
    auto run_system = [dev](const std::function<bool(qint16, bool)>& f, bool end) { return f && f(dev, end); };
    bool changed = false;
    if (button == QLatin1String("PROPERTY_Neu")) {
        changed = run(i == 0 ? o.new_email : o.new_macro);
    } else if (button == QLatin1String("PROPERTY_Bibliothek")) {
        changed = run(i == 0 ? o.email_from_library : o.macro_from_library);
    } else if (button == QLatin1String("PROPERTY_Loeschen")) {
        changed = run(i == 0 ? o.delete_email : o.delete_macro);
    } else if (button == QLatin1String("PROPERTY_Bearbeiten")) {
        if (i == 2) {
            if (o.variable_names) {
                o.variable_names(dev, catalogue_count(st_, s.Katalog_Nr, QStringLiteral("103"), 1));
                changed = true;
            }
        } else {
            changed = run(i == 0 ? o.edit_email : o.edit_macro);
        }
    } else if (button == QLatin1String("PROPERTY_StartMacro") || button == QLatin1String("PROPERTY_EndeMacro")) {
        const bool end = button == QLatin1String("PROPERTY_EndeMacro");
        changed = run_system(i == 0 ? o.edit_system_macro : i == 1 ? o.delete_system_macro
                                                                   : o.system_macro_from_library,
                             end);
    }
    if (changed)
        st_.Projekt_geaendert = 1;
}

void KVL_Studio_Mainform::on_operation_command(int which)
{
    if (which == 2) {
        start_designer();
        return;
    }
    const int k = chosen_system(2);
    if (k < 1)
        return;
    const SYS_Datensatz& s = st_.projekt.sys(k);
    // Inputs: catalogue key "202"; radio remotes: "201" (push and release counts).
    const QString key = which == 0 ? QStringLiteral("202") : QStringLiteral("201");
    const auto& opener = which == 0 ? openers_.input_events : openers_.radio_events;
    if (!opener)
        return;
    if (opener(s.DevNr, catalogue_count(st_, s.Katalog_Nr, key, 1), catalogue_count(st_, s.Katalog_Nr, key, 2)))
        st_.Projekt_geaendert = 1;
    input_radio_tick();
}

void KVL_Studio_Mainform::input_radio_tick()
{
    if (!input_collection_frame_->isVisible() || !project_steps_[3]->isChecked())
        return;
    const int k = chosen_system(2);
    if (k < 1)
        return;
    const QString d = QString::number(st_.projekt.sys(k).DevNr);
    // The editors write <d>_INPUT.mac and <d>_FUNK.mac: names without regard to case.
    checked_inputconfig_->setVisible(!find_file_nocase(st_.project_folder(), d + QStringLiteral("_Input.mac")).isEmpty());
    checked_funkconfig_->setVisible(!find_file_nocase(st_.project_folder(), d + QStringLiteral("_Funk.mac")).isEmpty());
}

} // namespace kvl

// Port page commands of the main window: new, library, edit, delete and the TCP address.
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "platform/sound.h"
#include "studio/core/port_commands.h"
#include "studio/core/system_settings.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/system_dialogs.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace kvl {

namespace {
const QString kTitle = QStringLiteral("Kavelo Studio");

QString no_file_text()
{
    return text(214, QStringLiteral("Keine Funktionsdatei vorhanden !!"));
}
} // namespace

bool KVL_Studio_Mainform::port_command_available(PortKind kind, int which, bool input_view) const
{
    const bool rs = kind == PortKind::RSC || kind == PortKind::TCP;
    switch (which) {
    case 0: // new
    case 2: // edit
        if (rs)
            return input_view ? bool(openers_.response_editor) : bool(openers_.rs_window);
        if (kind == PortKind::IRC)
            return bool(openers_.ir_window);
        if (kind == PortKind::EIB)
            return bool(openers_.eib_editor);
        return which == 2 && kind == PortKind::REL && bool(openers_.relay_names);
    case 1: // library: the output view of an RS-232 port needs the limited copy
        return !(rs && !input_view) || bool(openers_.rsc_limited_copy);
    default:
        return true;
    }
}

void KVL_Studio_Mainform::on_port_command(int port, int which)
{
    if (which == 4) {
        port_address(port);
        return;
    }
    const std::optional<PortTarget> t = port_target(st_, chosen_system(0), port, in_out_mode_[1]->isChecked());
    if (!t || t->kind == PortKind::None || !port_command_available(t->kind, which, t->input_view))
        return;
    switch (which) {
    case 0:
        port_new(*t);
        break;
    case 1:
        port_library(*t);
        break;
    case 2:
        port_edit(*t);
        break;
    case 3:
        port_delete(*t);
        break;
    default:
        break;
    }
}

void KVL_Studio_Mainform::open_port_library_window(const PortTarget& t, const QString& file)
{
    // Each window takes its device, port and row limit when it opens.
    const bool opened = t.kind == PortKind::IRC ? openers_.ir_window(t.dev, t.port, file)
                                                : openers_.rs_window(t.dev, t.port, file, st_.rs.RSC_Max_Eintraege);
    if (opened)
        set_window_state(Qt::WindowNoState);
}

void KVL_Studio_Mainform::free_library_window(bool ir)
{
    st_.port.Uebergabe_DevNr = 0;
    st_.port.Uebergabe_Port = 0;
    bool opened = false;
    if (ir) {
        opened = openers_.ir_window && openers_.ir_window(0, 0, QString());
    } else {
        st_.rs.RSC_Max_Eintraege = 0;
        opened = openers_.rs_window && openers_.rs_window(0, 0, QString(), 0);
    }
    if (opened)
        set_window_state(Qt::WindowNoState);
}

void KVL_Studio_Mainform::port_new(const PortTarget& t)
{
    if (t.exists) {
        beep();
        if (PromptService::ask(this, text(211, QStringLiteral("Bereits vorhandene Funktionsdatei ersetzen ?")), kTitle) != QMessageBox::Yes)
            return;
        QFile f(t.file);
        if (!f.remove()) {
            PromptService::message(this, t.file + QStringLiteral(": lässt sich nicht löschen (%1)").arg(f.errorString()), kTitle, QMessageBox::Critical);
            return;
        }
    }
    st_.port.Uebergabe_DevNr = t.dev;
    st_.port.Uebergabe_Port = t.port;
    switch (t.kind) {
    case PortKind::RSC:
    case PortKind::TCP:
        if (t.input_view) {
            st_.response.RIN_DevDrv_Limiter = port_response_limit(t);
            openers_.response_editor(t.dev, t.port, QString(), st_.response.RIN_DevDrv_Limiter);
        } else {
            st_.rs.RSC_Max_Eintraege = port_row_limit(t);
            open_port_library_window(t, QString());
        }
        break;
    case PortKind::IRC:
        open_port_library_window(t, QString());
        break;
    case PortKind::EIB:
        openers_.eib_editor(t.dev, QString(), project_name_->text(),
                            catalogue_count(st_, st_.projekt.sys(t.sys_index).Katalog_Nr, QStringLiteral("103"), 1));
        break;
    default:
        break;
    }
    show_ports();
}

void KVL_Studio_Mainform::port_edit(const PortTarget& t)
{
    if (t.kind == PortKind::REL) {
        st_.port.Uebergabe_DevNr = t.dev;
        st_.port.Uebergabe_Port = t.port;
        openers_.relay_names(t.dev, QString::number(port_row_limit(t)), t.file);
        show_ports();
        return;
    }
    if (!t.exists) {
        PromptService::message(this, no_file_text(), kTitle, QMessageBox::Critical);
        show_ports();
        return;
    }
    st_.port.Uebergabe_DevNr = t.dev;
    st_.port.Uebergabe_Port = t.port;
    switch (t.kind) {
    case PortKind::RSC:
    case PortKind::TCP:
        if (t.input_view) {
            st_.response.RIN_DevDrv_Limiter = port_response_limit(t);
            openers_.response_editor(t.dev, t.port, t.file, st_.response.RIN_DevDrv_Limiter);
        } else {
            st_.rs.RSC_Max_Eintraege = port_row_limit(t);
            open_port_library_window(t, t.file);
        }
        break;
    case PortKind::IRC:
        open_port_library_window(t, t.file);
        break;
    case PortKind::EIB:
        openers_.eib_editor(t.dev, t.file, project_name_->text(),
                            catalogue_count(st_, st_.projekt.sys(t.sys_index).Katalog_Nr, QStringLiteral("103"), 1));
        break;
    default:
        break;
    }
    show_ports();
}

void KVL_Studio_Mainform::port_library(const PortTarget& t)
{
    const PortLibraryDialog d = port_library_dialog(st_.Prog_Pfad, t);
    const bool rs_output = (t.kind == PortKind::RSC || t.kind == PortKind::TCP) && !t.input_view;
    if (rs_output)
        st_.rs.RSC_Max_Eintraege = port_row_limit(t);
    const QString chosen = PromptService::open_file(this, d.title, d.folder, d.filter);
    if (chosen.isEmpty() || !QFile::exists(chosen))
        return;
    // The port file itself needs no copy (copying it onto itself would empty it).
    if (!same_file(chosen, t.file)) {
        const qint64 rows = QFileInfo(chosen).size() / 273;
        if (rs_output && st_.rs.RSC_Max_Eintraege != 0 && rows > st_.rs.RSC_Max_Eintraege + 1) {
            const WriteResult r = openers_.rsc_limited_copy(chosen, t.file, st_.rs.RSC_Max_Eintraege);
            if (!r) {
                PromptService::message(this, r.error(), kTitle, QMessageBox::Critical);
                show_ports();
                return;
            }
            PromptService::message(this, text(1023, QStringLiteral("Achtung: Die Daten wurden begrenzt übernommen !")),
                                   text(1022, QStringLiteral("Datenbegrenzung")), QMessageBox::Information);
        } else if (const WriteResult w = copy_file_atomic(chosen, t.file); !w) {
            PromptService::message(this, w.error(), kTitle, QMessageBox::Critical);
            show_ports();
            return;
        }
    }
    port_name_label_[size_t(t.port)]->setText(Portdatei_Name_lesen(t.file, d.tag));
    show_ports();
}

void KVL_Studio_Mainform::port_delete(const PortTarget& t)
{
    if (!t.exists) {
        PromptService::message(this, no_file_text(), kTitle, QMessageBox::Critical);
        return;
    }
    beep();
    if (PromptService::ask(this, text(213, QStringLiteral("Funktionsdatei wirklich entfernen ?")), kTitle) != QMessageBox::Yes)
        return;
    QFile f(t.file);
    if (!f.remove()) {
        PromptService::message(this, t.file + QStringLiteral(": lässt sich nicht löschen (%1)").arg(f.errorString()), kTitle, QMessageBox::Critical);
        return;
    }
    port_name_label_[size_t(t.port)]->clear();
    show_ports();
}

void KVL_Studio_Mainform::port_address(int port)
{
    // Network address of the device behind a TCP port: client slot n of the system.
    const int d = chosen_system(0);
    if (d < 1)
        return;
    const int n = tcp_port_number(st_, d, port);
    if (n < 1 || n > 5)
        return; // no client slot: the button is disabled
    KVL_Studio_Dev_IP_Port dlg(this);
    dlg.PortNr()->setText(QString::number(port));
    dlg.TCPNum()->setText(QString::number(n));
    dlg.DatSatz()->setText(QString::number(d));
    const SYS_Datensatz& s = st_.projekt.sys(d);
    dlg.SYS_Einstellung(0)->setText(trim_blanks(s.Client_IP[size_t(n - 1)]));
    dlg.SYS_Einstellung(1)->setText(QString::number(s.Client_Port[size_t(n - 1)]));
    dlg.exec();
    store_client_address(st_.projekt, d, n, dlg.SYS_Einstellung(0)->text(), dlg.SYS_Einstellung(1)->text());
}

} // namespace kvl

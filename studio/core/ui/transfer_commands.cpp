// Transfer page commands of the main window and the designer start.
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "studio/core/project_commands.h"
#include "studio/core/ui/main_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

namespace kvl {

namespace {
const QString kTitle = QStringLiteral("Kavelo Studio");

// Device types offered a restart after an FTP transfer.
bool restart_type(const QString& dev_id)
{
    static const QStringList types{QStringLiteral("KVLEIB1"), QStringLiteral("KVLC1"), QStringLiteral("KVLNETBOX"),
                                   QStringLiteral("KVLC1B")};
    return types.contains(trim_blanks(dev_id));
}
} // namespace

void KVL_Studio_Mainform::on_transfer_command(int which)
{
    const int k = chosen_system(3);
    if (k < 1)
        return;
    const SYS_Datensatz& s = st_.projekt.sys(k);
    QStringList files;
    for (int i = 0; i < transfer_filelist_->count(); ++i)
        files << transfer_filelist_->item(i)->text();
    switch (which) {
    case 0:
        if (openers_.card_transfer)
            openers_.card_transfer(s, files);
        break;
    case 1:
        if (openers_.link_transfer)
            openers_.link_transfer(s, files);
        break;
    case 2:
        if (openers_.ftp_window)
            ftp_transfer(k);
        break;
    case 3:
        if (openers_.config_assistant)
            openers_.config_assistant(s);
        break;
    default:
        break;
    }
}

void KVL_Studio_Mainform::ftp_transfer(int sys_index)
{
    const QString ref = trim_blanks(openers_.ftp_window(st_.projekt.sys(sys_index)));
    SYS_Datensatz& s = st_.projekt.sys(sys_index);
    if (!ref.isEmpty()) {
        // The newer file date goes into the project file at once, without a message.
        s.set_smart_ref(ref);
        const QString file = path_join(st_.project_folder(), project_file_name(project_name_->text()));
        const WriteResult saved = Projekt_speichern(st_.projekt, file, project_name_->text());
        if (saved)
            mark_unchanged();
        else
            PromptService::message(this,
                                   with_reason(text(288, QStringLiteral("Projektspeicherung fehlgeschlagen !")), saved),
                                   kTitle, QMessageBox::Warning);
    }
    if (!restart_type(s.Dev_ID))
        return;
    beep();
    const QString question = text(137, QStringLiteral("System jetzt Neustarten ?")) + QStringLiteral("\r\n") + text(138, QStringLiteral("Für ca. 10 Sekunden wird die Verbindung dann unterbrochen!"));
    // "Nein" is preselected: Enter after a failed transfer must not restart the controller.
    if (PromptService::ask(this, question, text(139, QStringLiteral("System-Neustart")), QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::Question, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (openers_.put_line)
        openers_.put_line("REBOOT[" + QByteArray::number(s.DevNr) + "]\r\n");
}

void KVL_Studio_Mainform::start_designer()
{
    const QString file = path_join(st_.project_folder(), project_file_name(project_name_->text()));
    if (!save_project())
        return; // the designer would read the file as it was before
    // No designer folder set is a start error like a wrong one. The path is one argument:
    // a path with blanks stays whole.
    const QString folder = trim_blanks(st_.Prog_Pfad.RVPDesigner);
    if (folder.isEmpty() ||
        !start_program(program_in_folder(folder, QStringLiteral("Pandrel.exe")), {QStringLiteral("P_Ref=") + file}))
        PromptService::message(this,
                               text(291, QStringLiteral("Programm kann nicht gestartet werden !")) + QStringLiteral("\r\n") + text(292, QStringLiteral("Programm-Optionen \\ Programm-Pfade prüfen !")),
                               text(293, QStringLiteral("Programmstart-Fehler")), QMessageBox::Critical);
}

} // namespace kvl

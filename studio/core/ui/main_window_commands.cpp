// Project and system list commands of the main window.
#include "common/ini_file.h"
#include "common/language.h"
#include "common/picture_file.h"
#include "common/text_utils.h"
#include "common/ui/editor_support.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/core/catalogue.h"
#include "studio/core/project_commands.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/system_dialogs.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

namespace kvl {

namespace {
const QString kTitle = QStringLiteral("Kavelo Studio");
} // namespace

// What the open project holds now: the bytes its file would get and, for the files its editors
// write themselves, each file of its folder with its size and time.
QByteArray KVL_Studio_Mainform::project_state() const
{
    // With no project open the state is empty, so a closed studio compares equal to the mark set
    // when the project was closed, and no save question comes up.
    if (!st_.project_open)
        return {};
    // The name comes from the edit field and not from the record, so a name typed but not yet
    // saved already counts as a change.
    QByteArray state = project_file_bytes(st_.projekt, project_name_->text());
    const QString folder = st_.project_folder();
    for (const QString& name : export_file_names(folder)) {
        const QFileInfo fi(path_join(folder, name));
        // Size and time stand in for the content, which is not read. An editor that writes the
        // same bytes again still moves the time in milliseconds, and so the project counts as
        // changed.
        state += '\n' + name.toUtf8() + '|' + QByteArray::number(fi.size()) + '|' +
                 QByteArray::number(fi.lastModified().toMSecsSinceEpoch());
    }
    return state;
}

// Takes the present state as the one that needs no saving. project_state() reads the name field
// and the project folder, so both must be set before this call; otherwise the next comparison
// would find a change nobody made.
void KVL_Studio_Mainform::mark_unchanged()
{
    st_.Projekt_geaendert = 0;
    saved_state_ = project_state();
}

// Compares whole states instead of trusting a flag, so an edit that is taken back leaves the
// project unchanged. The state is built anew for each call, which includes listing the project
// folder.
bool KVL_Studio_Mainform::project_changed() const
{
    // Looking (a page shown, a system chosen, an editor opened and closed unchanged) changes nothing.
    return project_state() != saved_state_;
}

// True means the caller may go on and drop the open project: nothing had changed, the user did not
// answer Yes, or the save succeeded. False comes only from a save that was wanted and failed, and
// the callers then stop before they touch the project.
bool KVL_Studio_Mainform::save_question()
{
    if (!project_changed())
        return true;
    beep();
    const auto answer = PromptService::ask(
        this, text(204, QStringLiteral("Halt !!  Sollen diese Projektdaten im KVL-Format gespeichert werden ?")),
        text(205, QStringLiteral("Projektdaten geändert ?")), QMessageBox::Yes | QMessageBox::No, QMessageBox::Question);
    return answer != QMessageBox::Yes || save_project();
}

bool KVL_Studio_Mainform::save_project()
{
    // The file name is made from the name field at this moment, so a save after a change of name
    // can go to another file in the same folder.
    const QString file = path_join(st_.project_folder(), project_file_name(project_name_->text()));
    // The busy cursor lives only inside the lambda, so it is gone before one of the message boxes
    // below waits for the user.
    const WriteResult saved = [&] {
        BusyCursor busy;
        return Projekt_speichern(st_.projekt, file, project_name_->text());
    }();
    if (!saved) {
        PromptService::message(this, with_reason(text(288, QStringLiteral("Projektspeicherung fehlgeschlagen !")), saved),
                               kTitle, QMessageBox::Warning);
        return false;
    }
    // Reached only after a successful write. A failed one has returned above with the old mark, so
    // the project still counts as changed and the question comes again.
    mark_unchanged();
    PromptService::message(this,
                           text(9, QStringLiteral("Projekt")) + QStringLiteral(" :   ") + file + QStringLiteral("   ") + text(287, QStringLiteral("gespeichert !")),
                           kTitle, QMessageBox::Information);
    return true;
}

void KVL_Studio_Mainform::on_menu_Projekt_Speichern()
{
    save_project();
}

void KVL_Studio_Mainform::on_menu_Projekt_Neu()
{
    if (!save_question())
        return;
    KVL_Studio_ProjektName dlg(this);
    // The result of the dialog is not looked at: the name field alone decides, and a blank name
    // ends the command.
    dlg.exec();
    const QString name = trim_blanks(dlg.Project_Name()->text());
    if (name.isEmpty())
        return;
    const QString folder = new_project_folder(st_.Prog_Pfad.Projects, name);
    const QString clean = trim_blanks(Dateiname_bereinigen(name));
    // Three cases share one message: nothing is left of the name after cleaning, the folder exists
    // in some spelling of upper and lower case, or it cannot be made. The existence test must
    // stand before mkpath(), which also returns true for a folder that is already there and would
    // let the new project move into it.
    if (clean.isEmpty() || entry_exists_nocase(folder) || !QDir().mkpath(folder)) {
        PromptService::message(this,
                               text(9, QStringLiteral("Projekt")) + QStringLiteral(" :    ") + name + QStringLiteral("    ") + text(284, QStringLiteral("existiert bereits !   Neuversuch starten.")),
                               kTitle, QMessageBox::Warning);
        return;
    }
    // Everything that can refuse the new project stands above this line, so a refused name leaves
    // the open project as it was.
    set_project_open(true);
    st_.Prog_Pfad.Projekt_Ordner = folder;
    project_name_->setText(name);
    Project_Steps_Click(0);
    st_.projekt.clear();
    forget_chosen_systems();
    st_.SYS_Anzeige_Start = 1;
    st_.SYS_Liste_geaendert = 1;
    sys_collectioncounter_->setText(QStringLiteral("0"));
    st_.projekt.Projekt_Name.clear();
    dev_system_list_->setFocus();
    system_loeschen_->hide();
    refresh_system_view();
    enable_project_menus(true);
    // The mark is set after the folder, the name and the empty list are in place, and the signal
    // follows it, so its receivers find the new project complete and unchanged.
    mark_unchanged();
    Q_EMIT project_switched();
}

// Opens the project named in RecentFile_Auswahl or, when that is blank, the one picked in a file
// dialog. The request is used up on each way through, so the next call from the menu shows the
// dialog again.
void KVL_Studio_Mainform::on_menu_Projekt_Oeffnen()
{
    // The working folder is changed further down for a requested path. It is kept here and put
    // back on each exit after that point; the exit just below comes before any change.
    const QString cwd = QDir::currentPath();
    if (!save_question()) {
        // Without this a request stopped by the save question would stay behind, and the next Open
        // would load that file without showing a dialog.
        RecentFile_Auswahl.clear();
        return;
    }
    QString path;
    if (!trim_blanks(RecentFile_Auswahl).isEmpty()) {
        path = trim_blanks(RecentFile_Auswahl);
        RecentFile_Auswahl.clear();
        // Resolved against the starting folder before setCurrent() moves away from it. With
        // /home/a as the start, "p/x.kvl" gives the folder /home/a/p.
        const QString folder = QFileInfo(QDir(cwd).absoluteFilePath(path)).absolutePath();
        if (!QDir(folder).exists() || !QDir::setCurrent(folder)) {
            PromptService::message(this,
                                   text(3, QStringLiteral("Datei")) + QStringLiteral(":  ") + path + QStringLiteral("\r\n") + text(103, QStringLiteral("fehlt oder ist fehlerhaft!")),
                                   kTitle, QMessageBox::Critical);
            QDir::setCurrent(cwd);
            return;
        }
    } else {
        path = PromptService::open_file(this, text(206, QStringLiteral("Kavelo Projekt laden")), st_.Prog_Pfad.Projects,
                                        QStringLiteral("Kavelo Projekt            *.KVL (*.KVL *.kvl)"));
    }
    path = trim_blanks(path);
    if (path.isEmpty()) {
        QDir::setCurrent(cwd);
        return;
    }
    // A relative path (from the command line) counts from the folder the command started in.
    const QString full = QDir(cwd).absoluteFilePath(path);
    // A refused file changes nothing: the open project stays in its own folder, and the file does
    // not enter the list of recent projects.
    if (load_project(full)) {
        enter_recent_file(path);
        // The menu is built from the list in the settings file, so the new entry has to be written
        // first.
        RecentFiles_Menue_aufbauen();
        mark_unchanged(); // the project as opened, its folder already taken
        dev_system_list_->setFocus();
        enable_project_menus(true);
    }
    QDir::setCurrent(cwd);
}

// The index counts from 1, as in RecentFiles_Menue_aufbauen(). The choice is only stored here and
// then goes through the normal Open command, so a recent project gets the same save question and
// the same checks.
void KVL_Studio_Mainform::on_mnuRecentFile(int i)
{
    RecentFile_Auswahl = trim_blanks(mnurecentfile_[size_t(i)]->data().toString());
    if (!RecentFile_Auswahl.isEmpty())
        on_menu_Projekt_Oeffnen();
}

void KVL_Studio_Mainform::enter_recent_file(const QString& path)
{
    // The settings file is CP1252: a path beyond it would come back broken after a restart.
    if (!ini_value_fits(trim_blanks(path))) {
        status_text(0, QStringLiteral("Nicht in die Projektliste: der Pfad passt nicht in KVL_Studio.INI"));
        return;
    }
    // The list is a convenience: a failed write is told in the status text, the command goes on.
    const WriteResult r = RecentFiles_eintragen(st_.INI_Datei, path);
    if (!r)
        show_status(QStringLiteral("Liste der zuletzt geöffneten Projekte nicht gespeichert: ") + r.error());
}

void KVL_Studio_Mainform::RecentFiles_Menue_aufbauen()
{
    const QStringList list = read_recent_files(st_.INI_Datei);
    // Menu entries count from 1 and the list from 0. value() returns an empty string past the end:
    // with two stored paths, entry 3 asks for index 2, gets nothing and is hidden.
    for (int i = 1; i <= kRecentFiles; ++i) {
        QAction* a = mnurecentfile_[size_t(i)];
        const QString p = list.value(i - 1);
        if (p.isEmpty()) {
            a->setVisible(false);
            continue;
        }
        a->setText(menu_text(recent_caption(i, p)));
        // The whole path travels in the data of the action, because on_mnuRecentFile() reads it
        // from there and not from the caption.
        a->setData(p);
        a->setVisible(true);
    }
}

void KVL_Studio_Mainform::on_menu_Projekt_Schliessen()
{
    if (!save_question())
        return;
    // The project is given up only after the save question has let it go. The mark further down is
    // taken with the project closed, so the empty studio does not count as changed.
    set_project_open(false);
    st_.projekt.clear();
    forget_chosen_systems();
    st_.SYS_Anzeige_Start = 1;
    st_.SYS_Liste_geaendert = 1;
    sys_collectioncounter_->setText(QStringLiteral("0"));
    refresh_system_view();
    mark_unchanged();
    enable_project_menus(false);
    RecentFiles_Menue_aufbauen();
    Q_EMIT project_switched();
}

void KVL_Studio_Mainform::on_menu_Projekt_Projekt_Export()
{
    // A file dialog can change the working folder, so it is put back both after a cancel and after
    // the export.
    const QString cwd = QDir::currentPath();
    projekt_export_filelist_->clear();
    projekt_export_filelist_->addItems(export_file_names(st_.project_folder()));
    // Cleaning can leave nothing of a name, and the proposed file would then be just ".KVL"; a
    // fixed name steps in.
    QString name = trim_blanks(Dateiname_bereinigen(trim_blanks(project_name_->text())));
    if (name.isEmpty())
        name = text(295, QStringLiteral("Kavelo Projekt ohne Namen"));
    const QString target = PromptService::save_file(
        this, text(294, QStringLiteral("Kavelo Projekt Export speichern unter...")),
        st_.Prog_Pfad.Projects, QStringLiteral("Kavelo Projekt           *.KVL (*.KVL *.kvl)"), QStringLiteral("KVL"),
        name + QStringLiteral(".KVL"));
    if (trim_blanks(target).isEmpty()) {
        QDir::setCurrent(cwd);
        return;
    }
    // Filled by the export and read after success and failure alike, so a failed export also tells
    // which files were left out.
    ProjectFiles skipped;
    const WriteResult exported = [&] {
        BusyCursor busy;
        return export_project(st_.projekt, project_name_->text(), st_.project_folder(), trim_blanks(target), &skipped);
    }();
    // Links, FIFOs, devices and names with control characters are never copied: the message names them.
    const QString note = skipped.any_skipped() ? QStringLiteral("\r\n\r\n") + skipped.skipped_note() : QString();
    beep();
    if (exported)
        PromptService::message(this, text(285, QStringLiteral("Export erfolgreich abgeschlossen !")) + note, kTitle,
                               QMessageBox::Warning);
    else
        PromptService::message(this, with_reason(QStringLiteral("Export fehlgeschlagen !"), exported) + note, kTitle,
                               QMessageBox::Warning);
    QDir::setCurrent(cwd);
}

void KVL_Studio_Mainform::on_menu_Projekt_drucken()
{
    // The action is looked up in a table that is filled elsewhere. With no entry, or an empty
    // function in it, the command does nothing; calling an empty function would throw.
    auto it = commands_.find(StudioCommand::PrintProject);
    if (it != commands_.end() && it->second)
        it->second();
}

void KVL_Studio_Mainform::on_ProgrammBeenden()
{
    // Unsaved changes are asked for as by the frame's close box; a failed save keeps the studio open.
    if (!save_question())
        return;
    // Closed after the question, whose texts are fetched through text().
    Sprachdatei_schliessen();
    Q_EMIT end_program_requested();
}

// ---------------------------------------------------------------------------------------------
// System list
void KVL_Studio_Mainform::on_DEV_SYSTEM_List_selected()
{
    QListWidgetItem* item = dev_system_list_->currentItem();
    // Without a current item the picture and the texts last shown stay.
    if (!item)
        return;
    const DeviceCapabilities c = read_capabilities(st_.catalogue(), item->data(Qt::UserRole).toInt());
    QString file;
    if (!c.pic_bmp.isEmpty()) {
        QString pic = c.pic_bmp;
        // Backslashes are turned so that "pic\a.bmp" is found as "pic/a.bmp" below the program
        // folder; outside Windows a backslash is an ordinary character of a file name.
        pic.replace(QLatin1Char('\\'), QLatin1Char('/'));
        file = path_join(st_.App_Pfad, pic);
    }
    show_catalogue_picture(sys_dev_image_, file, sys_dev_image_->size() - QSize(4, 4), 0);
    sys_dev_descript1_->setText(c.descript1);
    sys_dev_descript2_->setText(c.descript2);
}

void KVL_Studio_Mainform::on_SYSTEM_Hinzufuegen()
{
    QListWidgetItem* item = dev_system_list_->currentItem();
    // A list can have a current item that is not selected, so both are asked for before a system
    // is added.
    if (!item || !item->isSelected() || !st_.project_open)
        return;
    // The record is added before its dialog opens, because the dialog works on the index k of a
    // record in the list. The dialog's result is not looked at here.
    const int k = add_system(st_, item->data(Qt::UserRole).toInt());
    KVL_Studio_SYS_Einstellungen dlg(st_, this);
    dlg.set_datsatz(k);
    dlg.exec();
    st_.SYS_Anzeige_Start = view_start_after_add(st_.projekt, k, st_.SYS_Anzeige_Start);
    st_.SYS_Liste_geaendert = 1;
    refresh_system_view();
}

void KVL_Studio_Mainform::on_SYSTEM_Loeschen()
{
    beep();
    const auto answer = PromptService::ask(this,
                                           text(289, QStringLiteral("Markierte(s) System(e) wirklich entfernen ?")),
                                           text(290, QStringLiteral("System(e) entfernen")),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Question);
    if (answer != QMessageBox::Yes)
        return;
    const RemoveResult r = remove_marked_systems(st_);
    st_.SYS_Liste_geaendert = 1;
    refresh_system_view();
    // kept_numbers lists device numbers that another system still uses. Their files were not
    // removed with the marked system, and the user is told so.
    if (!r.kept_numbers.isEmpty()) {
        QStringList numbers;
        for (int n : r.kept_numbers)
            numbers.append(QString::number(n));
        PromptService::message(this,
                               text(160, QStringLiteral("Geräte-Nr")) + QStringLiteral(" ") + numbers.join(QStringLiteral(", ")) + QStringLiteral(": ein anderes System hat dieselbe Nummer, seine Dateien bleiben "
                                                                                                                                                  "erhalten."),
                               text(290, QStringLiteral("System(e) entfernen")), QMessageBox::Information);
    }
}

void KVL_Studio_Mainform::on_SYS_Collection_Pic(int slot)
{
    if (slot < 1 || slot > kSystemSlots)
        return;
    // The record index is read back from the text of the slot's own field, so a click acts on the
    // record the slot shows. valid_index() turns away a slot whose field names no record.
    const int k = int(Val(sys_collection_datsatz_[size_t(slot)]->text()));
    if (!st_.projekt.valid_index(k))
        return;
    // Only a mark changes here and no record comes or goes, so SYS_Liste_geaendert stays as it is,
    // unlike after adding or removing.
    toggle_mark(st_.projekt, k);
    refresh_system_view();
}

void KVL_Studio_Mainform::on_SYS_Collection_Button(int slot)
{
    if (slot < 1 || slot > kSystemSlots)
        return;
    KVL_Studio_SYS_Einstellungen dlg(st_, this);
    dlg.set_datsatz(int(Val(sys_collection_datsatz_[size_t(slot)]->text())));
    // The view follows each change while the dialog is still open. The dialog is a local object,
    // so the connection ends with it.
    connect(&dlg, &KVL_Studio_SYS_Einstellungen::system_changed, this, [this] { refresh_system_view(); });
    dlg.exec();
}

} // namespace kvl

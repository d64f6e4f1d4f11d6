// The main window's commands: project lifecycle, reference project, studio, help, transfers
// and the context menus.
#include "designer/core/ui/designer_main_window.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/forms.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "designer/core/project_tree.h"
#include "common/ui/editor_support.h"
#include "designer/core/ui/new_item_dialogs.h"
#include "designer/core/ui/page_windows.h"
#include "designer/core/ui/project_overview.h"
#include "platform/help.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "studio/core/project_commands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTreeWidgetItem>

namespace kvl::pandrel {

namespace {

QString file_text()
{
    return text(3, QStringLiteral("Datei"));
}

} // namespace

// Carries out one command. One that enabled() refuses is dropped before any handler runs. All
// others end in update_enabling(), because a handler may have opened or closed the project or
// changed the selection.
void MDIForm1::run(DesignerCommand c)
{
    if (!enabled(c))
        return;
    switch (c) {
    case DesignerCommand::Neu: Projekt_Neu(); break;
    case DesignerCommand::Oeffnen: Projekt_Oeffnen(); break;
    case DesignerCommand::Speichern: Projekt_Speichern(); break;
    case DesignerCommand::Schliessen: Projekt_Schliessen(); break;
    // The command alone does not say which entry is meant, so open_recent() takes the index and
    // uses this value only to ask enabled().
    case DesignerCommand::RecentFile: break; // open_recent(i)
    case DesignerCommand::ProgrammBeenden: close(); break;
    case DesignerCommand::StudioRefSelect: StudioReferenz_waehlen(); break;
    case DesignerCommand::StudioStarten: KVL_Studio_starten(); break;
    case DesignerCommand::ProjektUebersicht: toggle_tree(); break;
    case DesignerCommand::Hilfe: show_help(kHelpMain); break;
    case DesignerCommand::ProgrammInfo: {
        Design_Impressum dlg(st_, windowIcon(), this);
        dlg.exec();
        break;
    }
    case DesignerCommand::TransferManuell:
    case DesignerCommand::TransferVoll:
    case DesignerCommand::TransferSmart: transfer(c); break;
    case DesignerCommand::HtmlExport: html_export(); break;
    case DesignerCommand::TreeSeiteAnzeigen:
        // tree_menu_page_ still holds the key that tree_context_menu() stored before it showed the
        // menu. Only keys that begin with P are passed on as pages.
        if (pages_ && tree_menu_page_.startsWith(QLatin1Char('P')))
            pages_->bring_up_page(tree_menu_page_);
        break;
    case DesignerCommand::TreeSeiteLoeschen:
        if (pages_ && tree_ && tree_menu_page_.startsWith(QLatin1Char('P'))) {
            // The node's label is handed over as the page name; it is empty when the tree has no
            // item for the key.
            QTreeWidgetItem* item = tree_->item(tree_menu_page_);
            pages_->delete_page(tree_menu_page_, item ? item->text(0) : QString());
        }
        break;
    case DesignerCommand::SeitenEigenschaften:
    case DesignerCommand::PopupPositionieren:
    case DesignerCommand::SeiteLoeschen:
    case DesignerCommand::DarstellungUmschalten: page_context_command(c); break;
    case DesignerCommand::ElementEigenschaften:
    case DesignerCommand::Vordergrund:
    case DesignerCommand::Hintergrund:
    case DesignerCommand::VerriegelungSetzen:
    case DesignerCommand::VerriegelungAufheben:
    case DesignerCommand::ElementeLoeschen:
    case DesignerCommand::Originalgroesse: element_command(c); break;
    default:
        // Commands without a case of their own go to the handler registered in commands_. A
        // missing or empty handler is passed over.
        if (const auto it = commands_.find(c); it != commands_.end() && it->second)
            it->second();
        break;
    }
    update_enabling();
}

// ---------------------------------------------------------------------------------------------
// Project lifecycle

void MDIForm1::unload_project_windows()
{
    if (tree_) {
        tree_->unload();
        // The deletion waits for the event loop, so a signal of the tree that is still being
        // handled can finish. The pointer is cleared at once, which makes the next rebuild_tree()
        // create a new window.
        tree_->deleteLater();
        tree_ = nullptr;
    }
    Forms_Tag_entladen(kPageWindowTag);
}

// Creates the overview window hidden inside the MDI area and connects its signals. It does not
// look for an existing tree, so the caller must have dropped the old one: Projekt_Neu() calls
// unload_project_windows() first, rebuild_tree() tests tree_.
void MDIForm1::make_tree()
{
    auto* tree = new Design_Project_Overview(st_);
    mdi_->addSubWindow(tree);
    tree->setWindowIcon(windowIcon()); // a sub-window shows Qt's logo unless given one
    tree->hide();
    // Keeps the menu tick in step with the window, since toggle_tree() goes by the tick and not by
    // what is visible.
    connect(tree, &Design_Project_Overview::hidden_by_user, this, [this] { tree_item_->setChecked(false); });
    connect(tree, &Design_Project_Overview::page_requested, this, &MDIForm1::tree_page_requested);
    connect(tree, &Design_Project_Overview::context_menu_requested, this, &MDIForm1::tree_context_menu);
    tree_ = tree;
}

// Fills the tree from the element files in st_.Dateien, so the project must have been entered
// before. An existing window is kept and gets the new nodes.
void MDIForm1::rebuild_tree()
{
    BusyCursor busy;
    if (!tree_)
        make_tree();
    tree_->show_nodes(Projekt_Uebersicht_aufbauen(st_.Dateien));
}

// Makes the folder, writes the project file into it and then enters the project. Up to the folder
// check nothing of the open project is touched; after it the old project is closed, and a failure
// ends with no project open.
void MDIForm1::Projekt_Neu()
{
    NewProjectInput input;
    {
        Design_New_Project dlg(st_.Optionen, this);
        dlg.exec();
        input = dlg.input();
    }
    // The result of exec() is not looked at: an empty name is what counts as cancelled.
    if (input.name.isEmpty())
        return;
    const QString projects = st_.Pfad_Projects.isEmpty() ? st_.App_Pfad : st_.Pfad_Projects;
    const QString folder = new_panel_folder(projects, input.name);
    // The folder first: while it cannot be made, the open project stays as it is.
    const Result<FolderStatus> made = create_panel_folder(folder);
    if (!made || *made == FolderStatus::Exists) {
        const QString head = text(9, QStringLiteral("Projekt")) + QStringLiteral(" :    ") + input.name + QStringLiteral("    ");
        // At this point a value in made can only be Exists, which gets the milder warning. Without
        // a value made carries the error, and with_reason() adds it to the message.
        if (made)
            message(head + text(284, QStringLiteral("existiert bereits !   Neuversuch starten.")), QMessageBox::Warning);
        else
            message(with_reason(head, made), QMessageBox::Critical);
        return;
    }
    BusyCursor busy;
    unload_project_windows();
    st_.Dateien.close();
    // The previous project's record goes in beside the dialog input, so this comes before
    // enter_project() receives the new record.
    const PROJEKT_Typ record = new_project_record(st_.PROJEKT_Daten, input);
    const QString file = path_join(folder, PanelFiles::kProjectFile);
    const WriteResult written = PROJEKT_Datei_schreiben(file, record);
    WriteResult opened;
    if (written)
        opened = enter_project(st_, folder, record);
    // opened is assigned only after a successful write, so written has to be tested first. The
    // message follows the same order: it takes its reason from written when the write failed,
    // otherwise from opened.
    if (!written || !opened) {
        leave_project(st_);
        QDir().rmdir(folder); // still empty
        message(with_reason(text(878, QStringLiteral("RVP-Projekt")) + QStringLiteral(" :   ") + input.name + QStringLiteral("   kann nicht angelegt werden !"), written ? opened : written),
                QMessageBox::Critical);
        return;
    }
    tree_item_->setChecked(true);
    set_caption(st_.PROJEKT_Name);
    RecentFiles_aktualisieren(st_.INI_Datei, file);
    make_tree();
    Program_Timer_tick();
}

// Opens the file named in Projektdatei_Vorgabe, or asks for one when that is empty. The record is
// checked before any window is unloaded, so a cancelled dialog or a faulty file leaves the open
// project as it is. Once unloading has begun, a failure ends in leave_project().
void MDIForm1::Projekt_Oeffnen()
{
    QString path;
    if (!Projektdatei_Vorgabe.isEmpty()) {
        path = Projektdatei_Vorgabe;
        // Used up at once, whatever comes of it: the next call without a new preset shows the file
        // dialog again.
        Projektdatei_Vorgabe.clear();
        const QFileInfo fi(path);
        // Only the folder is tested here; the file itself is left to PROJEKT_Datei_pruefen()
        // below.
        if (!fi.absoluteDir().exists()) {
            message(file_text() + QStringLiteral(":  ") + path + QStringLiteral("\r\n") + text(103, QStringLiteral("fehlt oder ist fehlerhaft!")),
                    QMessageBox::Critical);
            return;
        }
        path = fi.absoluteFilePath();
    } else {
        path = PromptService::open_file(this, text(879, QStringLiteral("Ravipad Projekt wählen")),
                                        st_.Pfad_Referenzprojekte,
                                        QStringLiteral("Ravipad Projekt            *.RVP|*.RVP"));
    }
    path = trim_blanks(path);
    if (path.isEmpty())
        return;
    const auto record = PROJEKT_Datei_pruefen(path, st_.Optionen.ED_DEV_IP);
    if (!record) {
        message(with_reason(QStringLiteral("Projekt-Datei fehlerhaft !"), record), QMessageBox::Critical);
        return;
    }
    st_.PROJEKT_Daten_Pruefung = *record;
    {
        BusyCursor busy;
        unload_project_windows();
        const WriteResult opened = enter_project(st_, QFileInfo(path).absolutePath(), *record);
        if (!opened) {
            leave_project(st_);
            message(with_reason(text(878, QStringLiteral("RVP-Projekt")) + QStringLiteral(" :   ") + path, opened),
                    QMessageBox::Critical);
            return;
        }
        tree_item_->setChecked(true);
        set_caption(st_.PROJEKT_Name);
    }
    // Only a project that opened enters the list: a refused one would be offered again and again.
    RecentFiles_aktualisieren(st_.INI_Datei, path);
    // The menu is filled from the INI file, so this has to follow the update of the list.
    RecentFiles_Menue_laden();
    // Damage in the element files does not stop the opening. It is listed with one entry per line,
    // and the project stays open.
    if (!st_.Dateien.damage().isEmpty())
        message(text(878, QStringLiteral("RVP-Projekt")) + QStringLiteral(" :   ") + path + QStringLiteral("\r\n") +
                    st_.Dateien.damage().join(QStringLiteral("\r\n")),
                QMessageBox::Warning);
    // A reference that cannot be loaded shows its own message, and the opening goes on with the
    // tree.
    if (!trim_blanks(st_.PROJEKT_Daten.StudioRef).isEmpty())
        StudioReferenz_laden(st_.studio_reference());
    rebuild_tree();
    Program_Timer_tick();
}

void MDIForm1::Projekt_Speichern()
{
    const QString path = st_.project_file();
    WriteResult r;
    {
        // The block ends the busy cursor before the message box appears.
        BusyCursor busy;
        r = PROJEKT_Datei_schreiben(path, st_.PROJEKT_Daten);
    }
    const QString head = text(878, QStringLiteral("RVP-Projekt")) + QStringLiteral(" :   ") + path + QStringLiteral("   ");
    if (r)
        message(head + text(287, QStringLiteral("gespeichert !")), QMessageBox::Information);
    else
        message(with_reason(head + QStringLiteral("nicht gespeichert !"), r), QMessageBox::Critical);
}

void MDIForm1::Projekt_Schliessen()
{
    st_.PROJEKT_Name.clear();
    // The windows go before the project whose data they show, in the same order as when a project
    // is opened or created.
    unload_project_windows();
    leave_project(st_);
    RecentFiles_Menue_laden();
    // run() does this again after the command; here it covers a direct call.
    update_enabling();
}

void MDIForm1::RecentFiles_Menue_laden()
{
    const QStringList list = read_recent_files(st_.INI_Datei, kDesignerRecentSection);
    bool any = false;
    // Slots count from 1 and list entries from 0. With two stored files, slots 1 and 2 show
    // entries 0 and 1; from slot 3 on value() returns an empty string and the action is hidden.
    for (int i = 1; i <= kRecentFiles; ++i) {
        QAction* a = recent_[size_t(i)];
        const QString path = list.value(i - 1);
        a->setVisible(!path.isEmpty());
        a->setText(path.isEmpty() ? QString() : menu_text(recent_caption(i, path)));
        // The caption is made for display, so the full path travels as the action's data, where
        // open_recent() picks it up.
        a->setData(path);
        any = any || !path.isEmpty();
    }
    recent_separator_->setVisible(any);
}

void MDIForm1::open_recent(int i)
{
    if (i < 1 || i > kRecentFiles || !enabled(DesignerCommand::RecentFile))
        return;
    Projektdatei_Vorgabe = trim_blanks(recent_[size_t(i)]->data().toString());
    // An empty entry must stop here, because Projekt_Oeffnen() answers an empty
    // Projektdatei_Vorgabe with the file dialog.
    if (!Projektdatei_Vorgabe.isEmpty())
        Projekt_Oeffnen();
}

// ---------------------------------------------------------------------------------------------
// Reference studio project

void MDIForm1::StudioReferenz_laden(const QString& path)
{
    const QString shown = trim_blanks(path);
    if (shown.isEmpty())
        return;
    // The refusal messages show the path as it was given. Reading, applying and the signal use the
    // absolute form, which resolves a relative path against the current directory.
    const QString absolute = QFileInfo(shown).absoluteFilePath();
    StudioReference ref;
    {
        BusyCursor busy;
        ref = read_studio_reference(absolute);
    }
    // Each refusal returns before apply_studio_reference(), so the previous reference and the name
    // on display stay. Ignored is the one that returns without a message.
    switch (ref.status) {
    case StudioReference::Status::Ignored: return;
    case StudioReference::Status::NotProject:
        message(with_reason(file_text() + QStringLiteral(":   ") + shown + QStringLiteral("   ") + text(567, QStringLiteral("ist keine Kavelo Projektdatei !!")), ref.error),
                QMessageBox::Critical);
        return;
    case StudioReference::Status::NoSystems:
        message(file_text() + QStringLiteral(":   ") + shown + QStringLiteral("   ") + text(568, QStringLiteral("hat keine Systemdaten !!")),
                QMessageBox::Critical);
        return;
    case StudioReference::Status::TooBig:
        message(file_text() + QStringLiteral(":   ") + shown + QStringLiteral("   ") + project_too_big_text(), QMessageBox::Critical);
        return;
    case StudioReference::Status::Loaded: break;
    }
    // A failed write is reported but holds nothing up: the name is shown and the signal is sent
    // all the same.
    const WriteResult w = apply_studio_reference(st_, absolute, ref);
    studio_ref_->setText(ref.name);
    if (!w)
        message(with_reason(text(878, QStringLiteral("RVP-Projekt")) + QStringLiteral(" :   ") + st_.project_file() + QStringLiteral("   nicht gespeichert !"), w),
                QMessageBox::Critical);
    Q_EMIT studio_reference_loaded(absolute);
}

void MDIForm1::StudioReferenz_waehlen()
{
    const QString path = PromptService::open_file(this, text(880, QStringLiteral("Kavelo Projekt-Referenz wählen")),
                                                  st_.Pfad_Referenzprojekte,
                                                  QStringLiteral("Kavelo Projekt            *.KVL|*.KVL"));
    if (!path.isEmpty())
        StudioReferenz_laden(path);
}

void MDIForm1::KVL_Studio_starten()
{
    // A running studio shows its frame maximised.
    if (SingleInstance::request_raise(QStringLiteral("korvex")))
        return;
    QStringList args;
    // The project is passed along only when a reference name is on display and the record names a
    // file. Otherwise the studio starts without arguments.
    if (!studio_ref_->text().isEmpty() && !trim_blanks(st_.PROJEKT_Daten.StudioRef).isEmpty())
        args << st_.studio_reference();
    if (!start_program(program_in_folder(st_.App_Pfad, QStringLiteral("korvex")), args))
        message(text(291, QStringLiteral("Programm kann nicht gestartet werden !")) + QStringLiteral("\r\n") + text(292, QStringLiteral("Programm-Optionen \\ Programm-Pfade prüfen !")),
                QMessageBox::Critical, text(293, QStringLiteral("Programmstart-Fehler")));
}

// ---------------------------------------------------------------------------------------------
// Tree, help, transfers, context menus

void MDIForm1::toggle_tree()
{
    const bool tick = tree_item_->isChecked(); // the action has switched its tick already
    // A tick without an open project, or a cleared tick without a tree, matches neither branch and
    // changes nothing.
    if (tick && st_.project_open()) {
        if (!tree_)
            rebuild_tree();
        tree_->show();
        tree_->raise();
    } else if (!tick && tree_) {
        // The geometry is saved before the window is hidden.
        tree_->save_geometry();
        tree_->hide();
    }
}

void MDIForm1::tree_page_requested(const QString& page_key, const QString& element_key)
{
    if (!pages_)
        return;
    // The page comes first, so that its window is up when the element is selected. An empty
    // element_key asks for the page alone.
    pages_->bring_up_page(page_key);
    if (!element_key.isEmpty())
        pages_->select_element(page_key, element_key);
}

void MDIForm1::tree_context_menu(const QString& page_key, const QPoint& pos)
{
    // Stored before the menu runs, because its commands reach run() without an argument and read
    // the page from this member. exec() returns only when the menu has closed.
    tree_menu_page_ = page_key;
    update_enabling();
    menu_tree_->exec(pos);
}

void MDIForm1::show_help(const QString& topic)
{
    const QString folder = path_join(st_.App_Pfad, QStringLiteral("Hilfe"));
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function.
    switch (kvl::show_help(folder, topic)) {
    case HelpResult::Shown: break;
    case HelpResult::NoPage:
        message(QStringLiteral("Zum Hilfe-Thema \"%1\" ist keine Hilfe-Seite vorhanden.\r\n(%2)").arg(topic, folder),
                QMessageBox::Information);
        break;
    case HelpResult::NotOpened:
        message(QStringLiteral("Die Hilfe-Seite zum Thema \"%1\" kann nicht angezeigt werden:\r\n"
                               "kein Programm zum Anzeigen von HTML-Seiten gefunden.")
                    .arg(topic),
                QMessageBox::Warning);
        break;
    }
}

void MDIForm1::transfer(DesignerCommand which)
{
    // The element files stay open: every record write is flushed at once.
    QString reference;
    // The manual transfer has a window of its own, while the full and the smart one share the
    // upload window. Without the window in question the command ends and SmartDate stays as it is.
    if (which == DesignerCommand::TransferManuell) {
        if (!ftp_window_)
            return;
        reference = ftp_window_->run(manual_transfer_presets(st_));
    } else {
        if (!upload_window_)
            return;
        // Only TransferSmart passes true here; TransferVoll therefore runs with an empty reference
        // time. The geometry goes over in twips, the unit in which the presets work out the
        // window's place.
        reference = upload_window_->run(
            automatic_transfer_presets(st_, which == DesignerCommand::TransferSmart, geometry_twips()));
    }
    // A manual or full transfer moves SmartDate on as well, so the next smart one counts from the
    // latest run that returned a time.
    const WriteResult w = take_smart_reference(st_, reference);
    if (!w)
        message(with_reason(text(878, QStringLiteral("RVP-Projekt")) + QStringLiteral(" :   ") + st_.project_file() + QStringLiteral("   nicht gespeichert !"), w),
                QMessageBox::Critical);
}

void MDIForm1::html_export()
{
    if (const auto it = commands_.find(DesignerCommand::HtmlExport); it != commands_.end() && it->second)
        it->second();
}

void MDIForm1::page_context_command(DesignerCommand c)
{
    QMdiSubWindow* window = active_page_window();
    const QString key = page_key_of(window);
    // An empty key means there is no page to act on, and registered handlers are not called
    // either.
    if (key.isEmpty())
        return;
    // Read anew from the element files, so the name and display data are the stored ones. When the
    // read fails, the first two cases do nothing; the registered handlers run regardless.
    const auto page = st_.Dateien.read_page(page_id_of_key(key));
    switch (c) {
    case DesignerCommand::DarstellungUmschalten:
        if (page)
            toggle_page_display(window, *page);
        break;
    case DesignerCommand::SeiteLoeschen:
        if (page && pages_)
            pages_->delete_page(key, page->Name);
        break;
    default:
        if (const auto it = commands_.find(c); it != commands_.end() && it->second)
            it->second();
        break;
    }
}

// The handler runs first, so one that works on the selection still finds it. ElementEigenschaften,
// Vordergrund and Hintergrund keep the selection afterwards.
void MDIForm1::element_command(DesignerCommand c)
{
    if (const auto it = commands_.find(c); it != commands_.end() && it->second)
        it->second();
    // These leave nothing selected.
    if (pages_ && (c == DesignerCommand::VerriegelungSetzen || c == DesignerCommand::VerriegelungAufheben || c == DesignerCommand::ElementeLoeschen || c == DesignerCommand::Originalgroesse))
        pages_->clear_selection();
}

} // namespace kvl::pandrel

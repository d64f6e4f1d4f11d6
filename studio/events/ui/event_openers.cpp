/*
 * Carries out the commands on a system's macros, e-mails, start and end macros, name lists and
 * event windows by running modal dialogs and handling the files around them. Ordinary macros and
 * e-mails share four routines, which an ItemKind record steers to the right editor, list, folder
 * and number. Start and end macros have fixed numbers and file names and so go their own way. The
 * macro and e-mail commands put the device and item number into ctx.events, through which they
 * reach the dialogs. A false result means that the user cancelled or a step failed; true after an
 * editor says only that it was shown.
 */
#include "studio/events/ui/event_openers.h"

#include "common/language.h"
#include "common/regular_file.h"
#include "platform/sound.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "studio/events/event_files.h"
#include "studio/events/macro_file.h"
#include "studio/events/ui/email_form.h"
#include "studio/events/ui/event_list_form.h"
#include "studio/events/ui/funk_config.h"
#include "studio/events/ui/input_config.h"
#include "studio/events/ui/mac_main_form.h"
#include "studio/events/ui/relais_names.h"
#include "studio/events/ui/variable_name.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace kvl {

namespace {

// A start or end macro file holding no row is shorter than this.
constexpr qint64 kHeaderOnlyLimit = 280;

// Deletes the file or tells the user that it failed. Callers pass the result on without a message
// of their own. A file that has vanished in the meantime counts as a failure too.
bool remove_file(QWidget* parent, const QString& path)
{
    if (QFile::remove(path))
        return true;
    PromptService::message(parent,
                           text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + path +
                               QStringLiteral("\"\nkonnte nicht gelöscht werden !"),
                           kStudioTitle, QMessageBox::Critical);
    return false;
}

// What differs between the macro and the e-mail commands.
struct ItemKind {
    QString extension;
    // A pointer to member, so that ctx.events.*kind.number is Makro_Nr for macros and Email_Nr for
    // e-mails.
    qint16 EventsState::*number;
    QString no_number;
    // Default arguments do not work through a function pointer, so calls must give all four and
    // pass an empty QString for the path they do not use.
    void (*open_editor)(EventsContext&, QWidget*, const QString&, const QString&);
    // Returns the chosen name without folder, empty when cancelled. The list also sets the item
    // number in ctx.events.
    QString (*open_list)(EventsContext&, QWidget*);
    // Makes the path in the project folder from folder, device and item number.
    QString (*project_file)(const QString&, qint16, int);
    // Selects the folder in ctx.folders in which the library file dialog starts.
    QString Programm_Pfade::*library;
    int library_title_no;
    QString library_title;
    QString library_filter;
    int delete_no;
    QString delete_question;
};

// Filled by position like email_kind(): a field added to ItemKind needs its value at the same
// place in both. The record is built on the first call and kept, so the reference stays valid.
const ItemKind& macro_kind()
{
    static const ItemKind k{QStringLiteral("mac"),
                            &EventsState::Makro_Nr,
                            QStringLiteral("Keine freie Makro-Nummer (0 bis 32000) vorhanden !"),
                            open_macro_editor,
                            open_macro_list,
                            macro_project_file,
                            &Programm_Pfade::MAC,
                            247,
                            QStringLiteral("Kavelo Makro Datei wählen"),
                            QStringLiteral("Kavelo Makro          *.MAC|*.MAC"),
                            250,
                            QStringLiteral("Makro wirklich entfernen ?")};
    return k;
}

const ItemKind& email_kind()
{
    static const ItemKind k{QStringLiteral("cml"),
                            &EventsState::Email_Nr,
                            QStringLiteral("Keine freie E-Mail-Nummer (0 bis 32000) vorhanden !"),
                            open_email_editor,
                            open_email_list,
                            email_project_file,
                            &Programm_Pfade::CML,
                            248,
                            QStringLiteral("Kavelo E-Mail Datei wählen"),
                            QStringLiteral("Kavelo email          *.CML|*.cml"),
                            249,
                            QStringLiteral("Email wirklich entfernen ?")};
    return k;
}

// An empty result means that the message has already been shown, so callers just stop.
std::optional<int> free_number(QWidget* parent, const EventsContext& ctx, qint16 dev, const ItemKind& kind)
{
    const std::optional<int> nr = first_free_number(ctx.project_folder(), dev, kind.extension);
    if (!nr)
        PromptService::message(parent, kind.no_number, kStudioTitle, QMessageBox::Critical);
    return nr;
}

// Both device numbers are set: the e-mail list lists by Makro_System_Nr.
void set_system(EventsContext& ctx, qint16 dev)
{
    // If the two differed, the list would show the files of one system while the free number for
    // an e-mail was sought in another.
    ctx.events.Makro_System_Nr = dev;
    ctx.events.Email_System_Nr = dev;
}

bool new_item(EventsContext& ctx, QWidget* parent, qint16 dev, const ItemKind& kind)
{
    // Looked up before anything in ctx changes, so a full number range leaves the earlier system
    // and number in place.
    const std::optional<int> nr = free_number(parent, ctx, dev, kind);
    if (!nr)
        return false;
    set_system(ctx, dev);
    // The cast loses nothing, as numbers end at 32000 and a qint16 holds up to 32767.
    ctx.events.*kind.number = qint16(*nr);
    // No file has this number yet, so its path goes in as new_file and file stays empty;
    // edit_item() does the reverse.
    kind.open_editor(ctx, parent, QString(), kind.project_file(ctx.project_folder(), dev, *nr));
    return true;
}

bool edit_item(EventsContext& ctx, QWidget* parent, qint16 dev, const ItemKind& kind)
{
    set_system(ctx, dev);
    // The device must be set before this, because the list scans for Makro_System_Nr as soon as it
    // is constructed. The item number needs no line here: the list stores it when an entry is
    // selected.
    const QString name = kind.open_list(ctx, parent);
    if (name.isEmpty())
        return false;
    kind.open_editor(ctx, parent, path_join(ctx.project_folder(), name), QString());
    return true;
}

// The free number is sought before the file dialog opens, so nobody picks a file for which there
// is no number left.
bool item_from_library(EventsContext& ctx, QWidget* parent, qint16 dev, const ItemKind& kind)
{
    const std::optional<int> nr = free_number(parent, ctx, dev, kind);
    if (!nr)
        return false;
    const QString file =
        trim_blanks(PromptService::open_file(parent, text(kind.library_title_no, kind.library_title),
                                             ctx.folders.*kind.library, kind.library_filter));
    // A cancelled file dialog ends here with ctx.events still unchanged.
    if (file.isEmpty())
        return false;
    set_system(ctx, dev);
    ctx.events.*kind.number = qint16(*nr);
    // The editor gets the library path as its file, while ctx.events already holds the free number
    // in the project.
    kind.open_editor(ctx, parent, file, QString());
    return true;
}

// Lets the user pick a file from the list, asks, and deletes it from the project folder. Device
// and item number stay changed in ctx.events even when the answer is no.
bool delete_item(EventsContext& ctx, QWidget* parent, qint16 dev, const ItemKind& kind)
{
    set_system(ctx, dev);
    const QString name = kind.open_list(ctx, parent);
    if (name.isEmpty())
        return false;
    beep();
    // Only Yes goes on; closing the question any other way keeps the file.
    if (PromptService::ask(parent, text(kind.delete_no, kind.delete_question), kStudioTitle) != QMessageBox::Yes)
        return false;
    return remove_file(parent, path_join(ctx.project_folder(), name));
}

// What differs between the start and the end macro. Each text follows its text number, and the
// initialisers in system_macro() go by position. file is only the part after the device prefix.
struct SystemMacroTexts {
    qint16 nr;
    QString file;
    int name_no;
    QString name;
    int ask_no;
    QString ask;
    int missing_no;
    QString missing;
};

// Returned by value and built anew on each call. Whatever is not Start gets the values of the end
// macro.
SystemMacroTexts system_macro(SystemMacro which)
{
    if (which == SystemMacro::Start)
        return {kStartMacroNr,
                QStringLiteral("START.mac"),
                218,
                QStringLiteral("Start-Makro"),
                245,
                QStringLiteral("Start-Makro wirklich entfernen ?"),
                246,
                QStringLiteral("Kein Start-Makro vorhanden !!")};
    return {kEndMacroNr,
            QStringLiteral("END.mac"),
            220,
            QStringLiteral("Ende-Makro"),
            251,
            QStringLiteral("Ende-Makro wirklich entfernen ?"),
            252,
            QStringLiteral("Kein Ende-Makro vorhanden !!")};
}

} // namespace

// The paths are handed over as members, so they must be set before exec(), which returns only when
// the editor closes. An empty path means that the caller has none of that sort.
void open_macro_editor(EventsContext& ctx, QWidget* parent, const QString& file, const QString& new_file)
{
    MAC_MainForm form(ctx, parent);
    form.MAC_LWPathFile_Uebergabe = file;
    form.MAC_LWPathFile_Uebergabe2 = new_file;
    form.exec();
}

void open_email_editor(EventsContext& ctx, QWidget* parent, const QString& file, const QString& new_file)
{
    email_Form form(ctx, parent);
    form.CML_LWPathFile_Uebergabe = file;
    form.CML_LWPathFile_Uebergabe2 = new_file;
    form.exec();
}

// The name is copied out while the dialog still exists, since select_name() refers to a member of
// it. Leaving the function destroys the dialog, which also writes its placement and order.
QString open_macro_list(EventsContext& ctx, QWidget* parent)
{
    MAC_ListForm list(ctx, parent);
    list.exec();
    return list.MACRO_List_SelectName();
}

QString open_email_list(EventsContext& ctx, QWidget* parent)
{
    email_ListForm list(ctx, parent);
    list.exec();
    return list.EMAIL_List_SelectName();
}

// ---------------------------------------------------------------------------------------------
// The commands.

bool new_macro(EventsContext& ctx, QWidget* parent, qint16 dev)
{
    return new_item(ctx, parent, dev, macro_kind());
}

bool edit_macro(EventsContext& ctx, QWidget* parent, qint16 dev)
{
    return edit_item(ctx, parent, dev, macro_kind());
}

bool macro_from_library(EventsContext& ctx, QWidget* parent, qint16 dev)
{
    return item_from_library(ctx, parent, dev, macro_kind());
}

bool delete_macro(EventsContext& ctx, QWidget* parent, qint16 dev)
{
    return delete_item(ctx, parent, dev, macro_kind());
}

bool new_email(EventsContext& ctx, QWidget* parent, qint16 dev)
{
    return new_item(ctx, parent, dev, email_kind());
}

bool edit_email(EventsContext& ctx, QWidget* parent, qint16 dev)
{
    return edit_item(ctx, parent, dev, email_kind());
}

bool email_from_library(EventsContext& ctx, QWidget* parent, qint16 dev)
{
    return item_from_library(ctx, parent, dev, email_kind());
}

bool delete_email(EventsContext& ctx, QWidget* parent, qint16 dev)
{
    return delete_item(ctx, parent, dev, email_kind());
}

// Opens the start or end macro of a device. The editor is given an existing file in each case, so
// one with a header and no rows is made first when needed, and removed afterwards if nothing was
// added.
bool edit_system_macro(EventsContext& ctx, QWidget* parent, qint16 dev, SystemMacro which)
{
    const SystemMacroTexts t = system_macro(which);
    ctx.events.Makro_System_Nr = dev;
    ctx.events.Makro_Nr = t.nr;
    const QString path = macro_project_file(ctx.project_folder(), dev, t.nr);
    // An existing file is left untouched; only a missing one is created. The empty braces below
    // stand for no rows. If writing fails, the editor is not opened.
    if (!QFileInfo::exists(path)) {
        MAC_Header head;
        head.Name = text(t.name_no, t.name);
        head.Kategorie = QStringLiteral("System-Start");
        head.Kennung = QStringLiteral("MAC_");
        if (!write_macro_file(path, head, {})) {
            PromptService::message(parent,
                                   text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + path +
                                       QStringLiteral("\"\nkonnte nicht angelegt werden !"),
                                   kStudioTitle, QMessageBox::Critical);
            return false;
        }
    }
    // Once the editor has closed, the size tells whether the macro holds anything: a file of 279
    // bytes is deleted, one of 280 stays. This also clears away an older macro whose rows the user
    // has just removed.
    open_macro_editor(ctx, parent, path);
    // Only a file of ours: a FIFO or a device in its place is left as it is.
    if (is_regular_file(path) && QFileInfo(path).size() < kHeaderOnlyLimit)
        QFile::remove(path);
    // Also reached when the file was deleted again, so true does not promise that a macro exists.
    return true;
}

bool delete_system_macro(EventsContext& ctx, QWidget* parent, qint16 dev, SystemMacro which)
{
    const SystemMacroTexts t = system_macro(which);
    ctx.events.Makro_System_Nr = dev;
    ctx.events.Makro_Nr = t.nr;
    // The search ignores case, so a file called "start.mac" behind the device prefix is found too
    // on a file system that tells cases apart. The path that comes back has the real spelling,
    // which remove_file() needs.
    const QString path = find_file_nocase(ctx.project_folder(), device_prefix(dev) + t.file);
    if (path.isEmpty()) {
        PromptService::message(parent, text(t.missing_no, t.missing), kStudioTitle, QMessageBox::Critical);
        return false;
    }
    beep();
    if (PromptService::ask(parent, text(t.ask_no, t.ask), kStudioTitle) != QMessageBox::Yes)
        return false;
    return remove_file(parent, path);
}

// No free number is sought, as the start and end macro have fixed ones. Both numbers are set
// before the file dialog, so unlike item_from_library() a cancelled choice leaves them changed.
bool system_macro_from_library(EventsContext& ctx, QWidget* parent, qint16 dev, SystemMacro which)
{
    const SystemMacroTexts t = system_macro(which);
    ctx.events.Makro_System_Nr = dev;
    ctx.events.Makro_Nr = t.nr;
    const QString file = trim_blanks(PromptService::open_file(parent, text(247, QStringLiteral("Kavelo Makro Datei wählen")),
                                                              ctx.folders.MAC,
                                                              QStringLiteral("Kavelo Makro        *.MAC|*.mac")));
    if (file.isEmpty())
        return false;
    open_macro_editor(ctx, parent, file);
    return true;
}

// The device goes in through ctx.events and the count through the setter, which takes it as text;
// both must be in place before exec().
void open_variable_names(EventsContext& ctx, QWidget* parent, qint16 dev, int variable_count)
{
    set_system(ctx, dev);
    KVL_Studio_VariableName form(ctx, parent);
    form.set_VariableCount(QString::number(variable_count));
    form.exec();
}

void open_relay_names(EventsContext& ctx, QWidget* parent, const QString& relais_count, const QString& relais_file,
                      qint16 dev)
{
    KVL_Studio_RelaisNames form(ctx, parent);
    form.set_RelaisCount(relais_count);
    form.set_RelaisFile(relais_file);
    form.Uebergabe_DevNr = dev;
    form.exec();
}

bool open_input_events(EventsContext& ctx, QWidget* parent, qint16 dev, qint16 push_count, qint16 release_count)
{
    KVL_Studio_Input_config form(ctx, parent);
    form.IMAC_Push_Count = push_count;
    form.IMAC_Release_Count = release_count;
    form.IMAC_DeviceNumber = dev;
    // Counts and device must be set before load(), which checks the counts against the catalogue
    // and reads the event file. When it returns false the window must not be shown; load() itself
    // has told the user about counts that do not suit.
    if (!form.load())
        return false;
    form.exec();
    return true;
}

bool open_radio_events(EventsContext& ctx, QWidget* parent, qint16 dev, qint16 push_count, qint16 release_count)
{
    KVL_Studio_Funk_config form(ctx, parent);
    form.FMAC_Push_Count = push_count;
    form.FMAC_Release_Count = release_count;
    form.FMAC_DeviceNumber = dev;
    // The same order as for the input events: hand over the values, load, and show the window only
    // when that worked.
    if (!form.load())
        return false;
    form.exec();
    return true;
}

} // namespace kvl

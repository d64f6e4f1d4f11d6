#include "designer/properties/ui/property_dialogs.h"

#include "designer/core/pandrel_state.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/page_windows.h"
#include "designer/core/ui/project_overview.h"
#include "designer/properties/ui/designer_options_dialog.h"
#include "designer/properties/ui/page_properties_dialog.h"
#include "designer/properties/ui/popup_position_dialog.h"
#include "designer/properties/ui/project_properties_dialog.h"

#include <QTreeWidget>

namespace kvl {

PropertyDialogs::PropertyDialogs(PandrelState& st, pandrel::MDIForm1& main)
    : QObject(&main), main_(main), context_{st, &registry_windows_, {}, {}, {}}
{
    context_.rename_node = [this](const QString& key, const QString& text) {
        Design_Project_Overview* tree = main_.tree();
        if (!tree || !tree->rename_node(key, text))
            return;
        if (QTreeWidgetItem* item = tree->item(key))
            tree->Proj_Explorer()->setCurrentItem(item);
    };
    context_.set_caption = [this](const QString& caption) { main_.setWindowTitle(caption); };
    context_.show_help = [this](const QString& topic) { main_.show_help(topic); };

    main.set_command(DesignerCommand::SeitenEigenschaften,
                     [this] { page_properties(page_key_of(main_.active_page_window())); });
    main.set_command(DesignerCommand::PopupPositionieren,
                     [this] { popup_position(page_key_of(main_.active_page_window())); });
    main.set_command(DesignerCommand::ProjektEigenschaften, [this] { project_properties(); });
    main.set_command(DesignerCommand::ProgrammOptionen, [this] { program_options(); });
}

PropertyDialogs::~PropertyDialogs() = default;

void PropertyDialogs::set_page_windows(PageWindowUpdates* windows)
{
    context_.windows = windows ? windows : &registry_windows_;
}

void PropertyDialogs::page_properties(const QString& page_key)
{
    if (page_key.isEmpty())
        return;
    Design_Page_Eigenschaften dialog(context_, page_key, &main_);
    dialog.exec();
}

void PropertyDialogs::popup_position(const QString& popup_key)
{
    if (!popup_key.startsWith(QLatin1String("PP")))
        return;
    Design_Popup_Position dialog(context_, popup_key, &main_);
    dialog.exec();
}

void PropertyDialogs::project_properties(bool start_page_first)
{
    Design_Projekt_Eigenschaften dialog(context_, &main_);
    if (start_page_first)
        dialog.put_start_page_first();
    dialog.exec();
}

void PropertyDialogs::program_options()
{
    Design_Progr_Optionen dialog(context_, &main_);
    dialog.exec();
}

} // namespace kvl

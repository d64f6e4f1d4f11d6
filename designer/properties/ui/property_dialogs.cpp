/*
 * Connects the designer's menu commands to the property dialogs and to the construction kit
 * window. A command finds its target when it runs, from the active page window or the first
 * element selected there, then builds its dialog on the stack and waits in exec until it is
 * closed. The dialogs share one context, whose callbacks lead back into the main window. The kit
 * differs: it stays open beside other windows and is found again through a guarded pointer.
 */
#include "designer/properties/ui/property_dialogs.h"

#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/page_windows.h"
#include "designer/core/ui/project_overview.h"
#include "designer/properties/ui/button_kit_window.h"
#include "designer/properties/ui/button_properties_dialog.h"
#include "designer/properties/ui/designer_options_dialog.h"
#include "designer/properties/ui/element_windows.h"
#include "designer/properties/ui/page_properties_dialog.h"
#include "designer/properties/ui/popup_position_dialog.h"
#include "designer/properties/ui/project_properties_dialog.h"
#include "designer/properties/ui/slider_properties_dialog.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <QTreeWidget>
#include <algorithm>
#include <utility>

namespace kvl {

// The context takes the address of registry_windows_, which is declared before context_ and
// therefore constructed first. The three callbacks start empty and are filled in below.
PropertyDialogs::PropertyDialogs(PandrelState& st, pandrel::MDIForm1& main)
    : QObject(&main), main_(main), context_{st, &registry_windows_, {}, {}, {}}
{
    // The tree is fetched at each call because there may be none. The current item moves only
    // after the renaming has succeeded.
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
    // The flag is read and reset in one step, so one request affects one opening of the dialog.
    main.set_command(DesignerCommand::ProjektEigenschaften,
                     [this] { project_properties(std::exchange(main_.Start_Page_zuerst, false)); });
    main.set_command(DesignerCommand::ProgrammOptionen, [this] { program_options(); });
    main.set_command(DesignerCommand::ElementEigenschaften, [this] { element_properties(); });
    main.set_command(DesignerCommand::Baukasten, [this] { button_kit(); });
}

PropertyDialogs::~PropertyDialogs() = default;

// Null brings back the registry windows, so this never leaves the context without a receiver. The
// pointer is not owned and must stay valid until it is replaced.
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

void PropertyDialogs::element_properties()
{
    const auto e = first_selected_element(main_.active_page_window());
    if (!e)
        return;
    if (e->kind == QLatin1String("BU"))
        button_properties(e->id);
    else
        slider_properties(e->id);
}

void PropertyDialogs::button_properties(qint32 id)
{
    Design_Button_Eigenschaften dialog(context_, QString::number(id), &main_);
    dialog.exec();
}

void PropertyDialogs::slider_properties(qint32 id)
{
    Design_Leveler_Eigenschaften dialog(context_, QString::number(id), &main_);
    dialog.exec();
}

QPoint kit_place(QSize kit, QSize area)
{
    // Without a primary screen the kit goes to the middle of the area, not raised.
    QPoint at(area.width() / 2 - kit.width() / 2, area.height() / 2 - kit.height() / 2);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QSize screen = s->availableGeometry().size();
        at = QPoint(screen.width() / 2 - kit.width() / 2, screen.height() / 2 - kit.height() / 2 - twips_to_pixels(400));
    }
    // A screen 1920 wide, a kit of 400 and an area of 1000 give 960 - 200 = 760, held to 600. The
    // inner max keeps the upper bound from falling below 0, which clamp requires.
    return {std::clamp(at.x(), 0, std::max(0, area.width() - kit.width())),
            std::clamp(at.y(), 0, std::max(0, area.height() - kit.height()))};
}

Design_Button_Baukasten* PropertyDialogs::button_kit()
{
    // Closing the subwindow deletes the kit with it, and the QPointer then reads null, so the next
    // call builds a new one.
    if (!kit_) {
        kit_ = new Design_Button_Baukasten(context_.st, context_.show_help);
        QMdiSubWindow* sub = main_.mdi_area()->addSubWindow(kit_, Qt::Dialog | Qt::WindowTitleHint |
                                                                      Qt::WindowCloseButtonHint |
                                                                      Qt::WindowMinimizeButtonHint);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(main_.windowIcon());
        sub->adjustSize();
        kit_->fit_to_area();
        // The place depends on the final size, so this has to follow adjustSize and fit_to_area.
        sub->move(kit_place(sub->size(), main_.mdi_area()->viewport()->size()));
    }
    // The kit may come from an earlier call, so its subwindow is looked up again; showNormal also
    // brings it back from the minimised state.
    auto* sub = qobject_cast<QMdiSubWindow*>(kit_->parentWidget());
    if (sub) {
        sub->showNormal();
        main_.mdi_area()->setActiveSubWindow(sub);
    }
    kit_->setFocus();
    return kit_;
}

} // namespace kvl

#include "command_designer/ui/studio_designer.h"

#include "command_designer/ui/protokoll_main_form.h"
#include "common/text_utils.h"

namespace kvl {

StudioDesigner::StudioDesigner(std::function<std::vector<SYS_Datensatz>()> systems, QString catalogue_file,
                               CommandSender* sender)
    : systems_(std::move(systems)), catalogue_file_(std::move(catalogue_file)), sender_(sender)
{
}

StudioDesigner::~StudioDesigner() = default;

Protokoll_Main_Form& StudioDesigner::form()
{
    if (!form_)
        form_ = std::make_unique<Protokoll_Main_Form>(Protokoll_Main_Form::Sources{systems_, catalogue_file_}, sender_);
    return *form_;
}

QString StudioDesigner::run(const QString& caller_line, const QString& project_folder, qint32 max_length)
{
    if (busy_)
        return QString();
    busy_ = true;
    Protokoll_Main_Form& f = form();
    f.Protok_Rueckwaerts_Aufloesung = trim_blanks(caller_line);
    f.Protok_Max_Zeichen_Laenge = max_length;
    f.Protok_Projekt_LW_Path = project_folder;
    f.Protok_Syntax_Rueckgabe.clear();
    f.exec();
    const QString result = trim_blanks(f.Protok_Syntax_Rueckgabe);
    busy_ = false;
    if (unload_after_run_) {
        unload_after_run_ = false;
        form_.reset();
    }
    return result;
}

void StudioDesigner::unload()
{
    if (!form_)
        return;
    if (busy_) {
        // Unloaded from within its own run: the window goes when the run returns.
        unload_after_run_ = true;
        form_->hide();
        return;
    }
    // The next use loads the window afresh: systems, lists and caller values read again.
    form_.reset();
}

} // namespace kvl

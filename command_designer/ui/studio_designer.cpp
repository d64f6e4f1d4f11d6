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
    return result;
}

void StudioDesigner::unload()
{
    if (!form_)
        return;
    form_->hide();
    form_->Protok_Rueckwaerts_Aufloesung.clear();
    form_->Protok_Syntax_Rueckgabe.clear();
    form_->Protok_Projekt_LW_Path.clear();
    form_->Protok_Max_Zeichen_Laenge = 230;
}

} // namespace kvl

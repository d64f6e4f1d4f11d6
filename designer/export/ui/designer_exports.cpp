/*
 * Connects three commands of the designer's main window with the HTML export, the scaled copy and
 * the print management. Each handler builds its window on the stack and runs it with exec(), so
 * the window is gone when the handler returns and the next call starts with a new one. The FTP
 * windows live as long as this object.
 */
#include "designer/export/ui/designer_exports.h"

#include "common/text_utils.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/export/ui/html_export_window.h"
#include "designer/export/ui/print_management.h"
#include "designer/export/ui/scaled_copy_window.h"
#include "designer/export/ui/upload_window.h"

namespace kvl {

DesignerExports::DesignerExports(PandrelState& st, pandrel::MDIForm1& main)
    : QObject(&main), st_(st), main_(main), ftp_(std::make_unique<DesignerFtpWindows>(st.App_Pfad, st.INI_Datei, &main))
{
    main.set_command(DesignerCommand::HtmlExport, [this] { html_export(); });
    main.set_command(DesignerCommand::ProjektExportieren, [this] { scaled_copy(); });
    main.set_command(DesignerCommand::DruckManagement, [this] { print_management(); });
    // One object serves as both transfer and upload window, and html_export() hands the same one
    // on.
    main.set_transfer_window(ftp_.get());
    main.set_upload_window(ftp_.get());
}

DesignerExports::~DesignerExports() = default;

void DesignerExports::html_export()
{
    RVPtoJava_Mainform window(st_, ftp_.get(), &main_);
    window.RVPtoJava_SourcePath = trim_blanks(st_.Pfad_Projekt);
    window.RVPtoJava_Initial();
    window.exec();
}

void DesignerExports::scaled_copy()
{
    RVPExport_Mainform window(st_, &main_);
    window.RVPExport_SourcePath = trim_blanks(st_.Pfad_Projekt);
    window.RVPExport_Initial();
    window.exec();
}

void DesignerExports::print_management()
{
    Design_Print_Management window(st_, &main_);
    window.exec();
}

} // namespace kvl

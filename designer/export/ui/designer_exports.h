#pragma once
#include <QObject>
#include <memory>

namespace kvl {

struct PandrelState;
class DesignerFtpWindows;

namespace pandrel {
class MDIForm1;
}

// Wires the exports and the print management into the designer's main window: "Projekt
// exportieren", "Druck-Management", the "HTML-Export" button and the panel transfers' FTP windows.
class DesignerExports : public QObject {
    Q_OBJECT
public:
    DesignerExports(PandrelState& st, pandrel::MDIForm1& main);
    ~DesignerExports() override;

    void html_export();
    void scaled_copy();
    void print_management();
    DesignerFtpWindows& ftp_windows() { return *ftp_; }

private:
    PandrelState& st_;
    pandrel::MDIForm1& main_;
    std::unique_ptr<DesignerFtpWindows> ftp_;
};

} // namespace kvl

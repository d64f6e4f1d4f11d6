#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "designer/export/export_run.h"
#include "designer/export/html_pages.h"

namespace kvl {

class ExportProject;

// What the HTML export window hands to a run.
struct HtmlExportSettings {
    QString source;        // project folder
    QString destination;   // RVPtoJava_DestPath
    bool sub_dir = true;   // Check_SubDir
    bool overwrite = true; // Check_OverwriteFiles
    double ratio_h = 1;
    double ratio_v = 1;
    QString start_page_name = QStringLiteral("index.htm");
    IndexHtmValues index;
    QString applet_folder; // RVP_Java below the program folder
};

// The destination after step 0's rule: "HTTP" appended unless the path ends in "HTTP" or
// "HTTP" and a separator (case counts).
QString html_destination(const QString& destination, bool sub_dir);
// The start page name after step 0's rule: "index.htm" unless ".htm" stands at its second
// character or later (case counts).
QString html_start_page_name(const QString& name);

// The export run of RVPtoJava_Mainform: destination, pictures, start page, applet files, one
// page file per step. Each step runs from the event loop; nothing waits.
class HtmlExportRun : public ExportRun {
    Q_OBJECT
public:
    explicit HtmlExportRun(QObject* parent = nullptr);
    ~HtmlExportRun() override;

    void start(const HtmlExportSettings& settings);

    // After the run.
    const QStringList& unwritten_pages() const { return unwritten_pages_; }
    // Every picture converted, start page and every page file written.
    bool complete() const { return ended_cleanly() && unwritten_pages_.isEmpty(); }
    QString destination() const { return settings_.destination; }
    QString start_page_name() const { return settings_.start_page_name; }
    bool start_page_reset() const { return start_page_reset_; }

private:
    bool step() override;

    HtmlExportSettings settings_;
    std::unique_ptr<ExportProject> project_;
    QStringList unwritten_pages_;
    bool start_page_reset_ = false;
    qint64 page_ = 0;
};

} // namespace kvl

#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "designer/export/export_pictures.h"
#include "designer/export/html_pages.h"

class QTimer;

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
class HtmlExportRun : public QObject {
    Q_OBJECT
public:
    enum class Failure { None,
                         Destination, // 1013
                         NoConverter, // 1010
                         StartPage,   // "index.htm " 927
                         AppletFiles, // 1011
                         Cancelled    // stopped between pictures
    };

    explicit HtmlExportRun(QObject* parent = nullptr);
    ~HtmlExportRun() override;

    void start(const HtmlExportSettings& settings);
    // Runs every step at once (tests, benchmarks).
    void run_to_end();
    // Stops the run: no picture starts after this, and no later step runs.
    void cancel();
    bool running() const { return step_ >= 0; }

    // After the run.
    Failure failure() const { return failure_; }
    QString failure_detail() const { return failure_detail_; }
    int picture_result() const { return pictures_.result; }
    const QStringList& refused_pictures() const { return pictures_.refused; }
    const QStringList& unwritten_pages() const { return unwritten_pages_; }
    // Every picture converted, start page and every page file written.
    bool complete() const;
    QString destination() const { return settings_.destination; }
    QString start_page_name() const { return settings_.start_page_name; }
    bool start_page_reset() const { return start_page_reset_; }

Q_SIGNALS:
    void file_started(const QString& name);
    void progress(int percent);
    void finished();

private:
    void tick();
    bool step();
    void fail(Failure f, const QString& detail);
    void pictures_done();

    HtmlExportSettings settings_;
    PictureConversion pictures_run_;
    bool to_end_ = false;
    bool cancelled_ = false;
    std::unique_ptr<ExportProject> project_;
    PictureRunResult pictures_;
    QStringList unwritten_pages_;
    Failure failure_ = Failure::None;
    QString failure_detail_;
    bool start_page_reset_ = false;
    int step_ = -1;
    qint64 page_ = 0;
    QTimer* timer_ = nullptr;
};

} // namespace kvl

#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include "common/utilities.h"
#include "designer/export/export_pictures.h"

class QTimer;

namespace kvl {

// Why an export run stopped early.
enum class ExportFailure { None,
                           Destination,  // 1013; the detail names a folder that could not be made
                           DestinationLink, // 1013 and where the link leads (the detail)
                           NoConverter,  // 1010
                           StartPage,    // HTML: "index.htm " 927
                           AppletFiles,  // HTML: 1011
                           ProjectFiles, // copy: a file of the copy could not be written
                           Cancelled     // stopped between pictures
};

// The step machine both exports share: the steps run one per event-loop turn; step 1 hands the
// pictures to a PictureConversion, whose end goes on with step 2. A derived run supplies step().
class ExportRun : public QObject {
    Q_OBJECT
public:
    using Failure = ExportFailure;

    explicit ExportRun(QObject* parent = nullptr);
    ~ExportRun() override;

    // Runs every step at once (tests, benchmarks).
    void run_to_end();
    // Stops the run: no picture starts after this, and no later step runs.
    void cancel();
    bool running() const { return step_ >= 0; }

    Failure failure() const { return failure_; }
    QString failure_detail() const { return failure_detail_; }
    int picture_result() const { return pictures_.result; }
    const QStringList& refused_pictures() const { return pictures_.refused; }
    // The project's names the run left out (links, FIFOs, devices, names with control characters).
    const ProjectFiles& skipped() const { return skipped_; }

Q_SIGNALS:
    void file_started(const QString& name);
    void progress(int percent);
    void finished();

protected:
    // Clears the common state and starts step 0 from the event loop.
    void start_steps();
    // One step; false when the run waits or has ended.
    virtual bool step() = 0;
    // The picture step: converts the pictures and goes on with step 2 once they are done.
    bool convert_pictures(const PictureRunInput& in);
    void fail(Failure f, const QString& detail = {});
    // The last step: "#..." in the message line, then finished().
    void finish();
    bool ended_cleanly() const { return step_ < 0 && failure_ == Failure::None && pictures_.result == 0; }

    int step_ = -1;
    ProjectFiles skipped_; // what the steps left out

private:
    void tick();
    void pictures_done();

    PictureConversion pictures_run_;
    PictureRunResult pictures_;
    bool to_end_ = false;
    bool cancelled_ = false;
    Failure failure_ = Failure::None;
    QString failure_detail_;
    QTimer* timer_ = nullptr;
};

} // namespace kvl

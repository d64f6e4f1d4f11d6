#pragma once
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/project_files.h"

class QIODevice;

namespace kvl {

// The picture step of both exports: every BMP of the project folder becomes a picture of the
// export, scaled by the two ratios.
enum class PictureTarget { Png, // HTML export: P3.png, B0_17.png, ...
                           Bmp  // scaled copy: the same name
};

// The export name of a project picture. PNG: the name up to its first "." with ".png" (the
// name the page files refer to); a name that begins with upper-case "P", "B" or "L" loses its
// first "_"; any other name stays whole (logo.bmp, p_4.bmp). BMP: the name unchanged.
QString picture_export_name(const QString& bmp_name, PictureTarget target);

// The size the picture is written at: 0 x 0 (its own size) when both ratios are exactly 1,
// else its size times the ratios, halves to even (a side past INT_MAX is INT_MAX).
QSize picture_export_size(QSize bmp_size, double ratio_h, double ratio_v);

// The longest side a scaled picture may have: a larger one is refused before it is read.
constexpr int kMaxScaledPictureSide = 16384;
// What the pictures converted at once may take together (decoded, scaled and encoded); a
// picture larger than that alone runs when no other does.
constexpr qint64 kPictureMemoryBudget = qint64(512) << 20;
// The memory one picture takes while it is converted: the decoded source, the scaled copy
// and its encoding (estimated from the sizes).
qint64 picture_memory(QSize bmp_size, QSize export_size);

struct PictureRunInput {
    QString source;      // project folder
    QString destination; // export folder
    double ratio_h = 1;
    double ratio_v = 1;
    bool overwrite = true;
    PictureTarget target = PictureTarget::Png;
    int threads = 0; // pictures converted at once; 0: one per core
    qint64 memory_budget = kPictureMemoryBudget;
};

struct PictureRunResult {
    // 0 every picture converted or left in place, 2 some refused, 1 no writer for the format.
    int result = 0;
    QStringList refused; // source names of the pictures that could not be written, with the reason
    int converted = 0;
    bool cancelled = false; // stopped before every picture was done
    qint64 peak_memory = 0;  // the most that pictures converted at once took together (estimated)
    // Pictures left out (links, FIFOs, devices, names with control characters), also those
    // that became such after the listing; `files` stays empty.
    ProjectFiles skipped;
};

// One picture: decodes it through common/'s picture door (a regular file, no link; by what its
// bytes hold, whatever its name), scales it and writes it in the format the target name's
// extension names, beside the target and then renamed over it (not synced: the export can be
// made again). `replaced`: another file to remove first (the target's name in other case). ""
// when written, else the reason. A size past kMaxScaledPictureSide is refused unread.
QString convert_picture(const QString& source_path, const QString& target_path, QSize size,
                        const QString& replaced = {});

// Whether Qt can write the target's formats (the step's result 1 when not).
bool picture_writer_available(PictureTarget target);

// RVPtoJava_allBMP2PNG and RVPExport_allBMP2BMP: the one loop. Only the regular files of the
// project folder are read, each through the project-file open. The pictures are converted on a
// pool of threads; the messages come on the thread that owns the run, in the order and with
// the texts of a one-thread loop: file_started(name) then progress(percent) for each picture
// that was written, and finished() after the last one. The destination's file system is synced
// once at the end.
class PictureConversion : public QObject {
    Q_OBJECT
public:
    explicit PictureConversion(QObject* parent = nullptr);
    // Cancels and waits for the pictures being converted.
    ~PictureConversion() override;

    // Returns at once; the messages follow from the event loop (or from wait()).
    void start(const PictureRunInput& in);
    // Delivers the messages until finished() was sent.
    void wait();
    // No picture starts after this; finished() follows once the running ones are done.
    void cancel();
    bool running() const;
    const PictureRunResult& result() const { return result_; }

Q_SIGNALS:
    void file_started(const QString& name);
    void progress(int percent);
    void finished();

private:
    struct Shared;
    void deliver();

    std::shared_ptr<Shared> shared_;
    PictureRunResult result_;
    qsizetype next_ = 0;
    bool finished_ = true;
};

// The loop run to its end on the calling thread (tests, benchmarks). `progress` is told the
// name being written (percent -1) and the percentage after each picture that was written.
PictureRunResult convert_all_pictures(const PictureRunInput& in,
                                      const std::function<void(const QString& name, int percent)>& progress = {});

} // namespace kvl

#pragma once
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace kvl {

// The picture step of both exports: every BMP of the project folder becomes a picture of the
// export, scaled by the two ratios.
enum class PictureTarget { Png, // HTML export: P3.PNG, B0_17.PNG, ...
                           Bmp  // scaled copy: the same name
};

// The export name of a project picture. PNG: the name up to its first "." with ".PNG"; a name
// that begins with upper-case "P", "B" or "L" loses its first "_"; any other name stays whole
// (logo.bmp, p_4.bmp). BMP: the name unchanged.
QString picture_export_name(const QString& bmp_name, PictureTarget target);

// The size the picture is written at: 0 x 0 (its own size) when both ratios are exactly 1,
// else its size times the ratios, halves to even.
QSize picture_export_size(QSize bmp_size, double ratio_h, double ratio_v);

struct PictureRunInput {
    QString source;      // project folder
    QString destination; // export folder
    double ratio_h = 1;
    double ratio_v = 1;
    bool overwrite = true;
    PictureTarget target = PictureTarget::Png;
};

struct PictureRunResult {
    // 0 every picture converted or left in place, 2 some refused, 1 no writer for the format.
    int result = 0;
    QStringList refused; // source names of the pictures that could not be written, with the reason
    int converted = 0;
};

// One picture: loads, scales and writes it whole (beside, then renamed). "" when written, else
// the reason.
QString convert_picture(const QString& source_path, const QString& target_path, QSize size, PictureTarget target);

// Whether Qt can write the target's format (the step's result 1 when not).
bool picture_writer_available(PictureTarget target);

// RVPtoJava_allBMP2PNG and RVPExport_allBMP2BMP: the one loop. `progress` is told the name
// being written and the percentage after each picture that was written.
PictureRunResult convert_all_pictures(const PictureRunInput& in,
                                      const std::function<void(const QString& name, int percent)>& progress = {});

} // namespace kvl

#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <functional>
#include <optional>

#include "designer/export/export_run.h"

namespace kvl {

class ExportProject;
struct PROJEKT_Typ;
struct SEITE_Typ;
struct TASTE_Typ;
struct REGLER_Typ;

// What the scaled-copy window hands to a run.
struct ScaledCopySettings {
    QString source;
    QString destination;
    bool overwrite = true; // pictures only
    double ratio_h = 1;
    double ratio_v = 1;
    QString name;
    QString device_number;
    QString panel_ip;
    QString server_ip;
    QString server_port;
};

// The default destination: the project folder's "Export -RVP-".
QString scaled_copy_default_destination(const QString& source);
// The destination of a chosen folder: chosen + " -RVP-"; nullopt when the chosen folder or
// that one is the project folder itself (compared as canonical paths).
std::optional<QString> scaled_copy_destination(const QString& source, const QString& chosen);
// True when the two paths name the same folder (canonical paths; a missing folder by its clean path).
bool same_folder(const QString& a, const QString& b);

// The records of the copy: the source record's bytes with the geometry scaled by the snap rule
// and the project's own fields replaced; a relative StudioRef is counted anew from the
// destination; every other byte stays as it was.
QByteArray scaled_project(const PROJEKT_Typ& p, const ScaledCopySettings& s);
QByteArray scaled_page(const QByteArray& record, double ratio_h, double ratio_v);
QByteArray scaled_button(const QByteArray& record, double ratio_h, double ratio_v);
QByteArray scaled_slider(const QByteArray& record, double ratio_h, double ratio_v);

// The run of RVPExport_Mainform: destination, pictures, then the project file and each
// element file, each written whole with exactly its source's records.
class ScaledCopyRun : public ExportRun {
    Q_OBJECT
public:
    explicit ScaledCopyRun(QObject* parent = nullptr);
    ~ScaledCopyRun() override;

    void start(const ScaledCopySettings& settings);
    // Every step reported 0: the success message follows.
    bool complete() const { return ended_cleanly(); }

private:
    bool step() override;
    bool write_records(const QString& name, qint64 count, const std::function<QByteArray(qint64)>& record);

    ScaledCopySettings settings_;
    std::unique_ptr<ExportProject> project_;
};

} // namespace kvl

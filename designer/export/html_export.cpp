/*
 * Writes a stored project out as a folder of web files, one stage per value of step_. Step 0
 * settles the destination and reads the project, step 1 converts the pictures, step 2 writes the
 * start page, step 3 copies the applet files and step 4 writes one page file per call. The
 * resolved names go back into settings_, which the later steps and the getters read. A failure in
 * steps 0 to 3 ends the run, while a page that cannot be written is only noted in
 * unwritten_pages_.
 */
#include "designer/export/html_export.h"

#include "common/atomic_file.h"
#include "common/project_files.h"
#include "common/regular_file.h"
#include "common/utilities.h"
#include "designer/export/export_project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kvl {

QString html_destination(const QString& destination, bool sub_dir)
{
    // Only the end of the text is compared, so a folder named "MyHTTP" also counts and gets no
    // further subfolder, while "http" in small letters does get one.
    if (!sub_dir || destination.endsWith(QLatin1String("HTTP")) || destination.endsWith(QLatin1String("HTTP\\")) ||
        destination.endsWith(QLatin1String("HTTP/")))
        return destination;
    return path_join(destination, QStringLiteral("HTTP"));
}

QString html_start_page_name(const QString& name)
{
    // indexOf() gives -1 without a match and 0 for a bare ".htm", and both fall back to
    // "index.htm"; "a.htm" gives 1 and is kept, as is "a.html".
    return name.indexOf(QLatin1String(".htm")) >= 1 ? name : QStringLiteral("index.htm");
}

HtmlExportRun::HtmlExportRun(QObject* parent)
    : ExportRun(parent)
{
}

// Defined here because the header only forward-declares ExportProject, and unique_ptr needs the
// complete type to delete it.
HtmlExportRun::~HtmlExportRun() = default;

void HtmlExportRun::start(const HtmlExportSettings& settings)
{
    settings_ = settings;
    unwritten_pages_.clear();
    start_page_reset_ = false;
    page_ = 0;
    start_steps();
}

bool HtmlExportRun::step()
{
    switch (step_) {
    case 0: {
        const QString name = html_start_page_name(settings_.start_page_name);
        // Compared before the setting is overwritten, otherwise start_page_reset() could not tell
        // that the name was replaced.
        start_page_reset_ = name != settings_.start_page_name;
        settings_.start_page_name = name;
        settings_.destination = html_destination(settings_.destination, settings_.sub_dir);
        // A link would take every file of the export to where it leads.
        if (const QString link = symlink_note(settings_.destination); !link.isEmpty()) {
            fail(Failure::DestinationLink, QDir::toNativeSeparators(settings_.destination) + QStringLiteral(": ") + link);
            return false;
        }
        if (const QString why = make_destination_folder(settings_.destination); !why.isEmpty()) {
            fail(Failure::Destination, why);
            return false;
        }
        // The project is read once here; steps 2 and 4 rely on project_ being set.
        project_ = std::make_unique<ExportProject>(settings_.source);
        skipped_.skip_all(project_->skipped());
        step_ = 1;
        return true;
    }
    case 1:
        return convert_pictures({settings_.source, settings_.destination, settings_.ratio_h, settings_.ratio_v,
                                 settings_.overwrite, PictureTarget::Png});
    case 2: {
        const QString path = path_join(settings_.destination, settings_.start_page_name);
        // Without overwrite an existing start page stays as it is, and that does not count as a
        // failure.
        if (settings_.overwrite || !QFileInfo::exists(path)) {
            Q_EMIT file_started(settings_.start_page_name);
            IndexHtmValues v = settings_.index;
            v.start_page = project_->project().StartPage;
            v.start_command = project_->project().StartCommand;
            const WriteResult w = write_file_atomic(path, index_htm_text(v));
            if (!w) {
                fail(Failure::StartPage, w.error());
                return false;
            }
        }
        step_ = 3;
        return true;
    }
    case 3: {
        const QDir applet(settings_.applet_folder);
        if (!applet.exists()) {
            fail(Failure::AppletFiles, settings_.applet_folder);
            return false;
        }
        // Regular files only, never through a link: the others are named, not copied.
        ProjectFiles listed = list_project_files(settings_.applet_folder, QStringLiteral("*"));
        // Subfolders are not part of the copy, so they are taken out here and do not show up among
        // the skipped names.
        listed.others.removeIf([&](const QString& name) { return QFileInfo(applet.filePath(name)).isDir(); });
        for (const QString& name : listed.files) {
            QFile f;
            ProjectFileKind kind = ProjectFileKind::Regular;
            if (const Result<void> opened = open_project_file(f, settings_.applet_folder, name, &kind); !opened) {
                // A name that turns out to be something other than a regular file is recorded and
                // passed over. One that has vanished since the listing, or a regular file that
                // does not open, ends the run.
                if (kind != ProjectFileKind::Regular && kind != ProjectFileKind::Missing) {
                    listed.skip(name, kind);
                    continue;
                }
                fail(Failure::AppletFiles, opened.error());
                return false;
            }
            Q_EMIT file_started(name);
            // In pieces, refused past the bound of its kind.
            const WriteResult w = copy_open_file(f, applet.filePath(name), path_join(settings_.destination, name),
                                                 project_file_bound(name));
            if (!w) {
                fail(Failure::AppletFiles, w.error());
                return false;
            }
        }
        skipped_.skip_all(listed);
        Q_EMIT progress(0);
        step_ = 4;
        page_ = 0;
        return true;
    }
    case 4: {
        const qint64 count = project_->page_count();
        // Tested before the division below, so a project without pages finishes at once and count
        // is at least 1 there.
        if (page_ >= count) {
            finish();
            return false;
        }
        // Record numbers start at 1, so the counter goes up before the lookup.
        ++page_;
        const auto page = project_->page(page_);
        if (page && page->Deleted == 0) {
            const QString name = page_file_name(*page);
            const QString path = path_join(settings_.destination, name);
            if (settings_.overwrite || !QFileInfo::exists(path)) {
                Q_EMIT file_started(name);
                const WriteResult w =
                    write_file_atomic(path, page_xml(*project_, *page, {settings_.ratio_h, settings_.ratio_v}));
                if (!w)
                    unwritten_pages_ << w.error();
            }
        }
        // Deleted and kept pages advance the percentage too: with four records it reads 25, 50, 75
        // and 100.
        Q_EMIT progress(int(100.0 / double(count) * double(page_)));
        return true;
    }
    // Reached with step_ at 10 while pictures convert, and at -1 after the end; false leaves the
    // timer off.
    default: return false;
    }
}

} // namespace kvl

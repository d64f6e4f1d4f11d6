/*
 * Builds a small panel project in a temporary folder and reads exported files back for checking.
 * PanelProjectOnDisk opens its PanelFiles on that folder at construction, and pages, buttons and
 * sliders are then appended through it. The project record is separate: changes to it reach the
 * disk only through write_project(). Failures are reported as test failures, not through return
 * values.
 */
#pragma once
// A small panel project on disk for the export tests: pages, buttons, sliders and pictures.
#include "common/atomic_file.h"
#include "common/utilities.h"
#include "designer/core/panel_files.h"
#include "designer/core/panel_records.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace kvl::test {

// Writes a BMP of the given size in one colour.
inline void write_bmp(const QString& path, int w, int h, QColor colour = Qt::red)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    // ASSERT leaves only this helper; the calling test goes on without the picture.
    ASSERT_TRUE(img.save(path, "BMP")) << path.toStdString();
}

// A file that cannot be opened and an empty file both give an empty array.
inline QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Every *.xml of folder parses as XML (its declared encoding included); the names of the files
// they refer to (picture attributes and pic_* parameters) are added to `referenced`.
inline void expect_pages_well_formed(const QString& folder, QStringList* referenced = nullptr)
{
    const QStringList pages = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files);
    // Without this check a wrong or empty folder would pass, as the loop would have nothing to
    // read.
    EXPECT_FALSE(pages.isEmpty()) << folder.toStdString();
    for (const QString& name : pages) {
        QXmlStreamReader xml(read_bytes(path_join(folder, name)));
        while (!xml.atEnd()) {
            // Even without a list every token is read, because malformed XML shows up only while
            // reading; an error also ends the loop through atEnd().
            if (xml.readNext() != QXmlStreamReader::StartElement || !referenced)
                continue;
            const auto a = xml.attributes();
            QString value;
            if (xml.name() == QLatin1String("page"))
                value = a.value(QLatin1String("picture")).toString();
            else if (xml.name() == QLatin1String("param") && a.value(QLatin1String("name")).startsWith(QLatin1String("pic_")))
                value = a.value(QLatin1String("value")).toString();
            if (!value.isEmpty())
                *referenced << value;
        }
        EXPECT_FALSE(xml.hasError()) << name.toStdString() << ": " << xml.errorString().toStdString() << " at line "
                                     << xml.lineNumber();
    }
}

// The first bytes of a picture match the format its extension names (PNG or BMP).
inline bool header_matches_extension(const QString& path)
{
    // A missing file leaves head empty, which matches neither signature.
    const QByteArray head = read_bytes(path).left(8);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return head == QByteArray("\x89PNG\r\n\x1a\n", 8);
    if (suffix == QLatin1String("bmp"))
        return head.startsWith("BM");
    return false;
}

class PanelProjectOnDisk {
public:
    PanelProjectOnDisk()
    {
        // Set in the body because dir is declared after folder and is therefore constructed later.
        folder = path_join(dir.path(), QStringLiteral("Demo -RVP-"));
        QDir().mkpath(folder);
        EXPECT_TRUE(files.open(folder));
    }
    QString folder;
    PanelFiles files;
    PROJEKT_Typ project;

    void write_project()
    {
        project.Tag = QStringLiteral("RVP_");
        EXPECT_TRUE(write_file_atomic(path_join(folder, PanelFiles::kProjectFile), project.write()));
    }
    qint32 page(const QString& kind, int w_px, int h_px, const QString& name, float top = 0, float left = 0)
    {
        // Width and height are given in pixels and stored times 15, so 800 becomes 12000; top and
        // left are stored as passed.
        SEITE_Typ p = SEITE_Typ::created(0, kind, name, top, left, float(h_px * 15), float(w_px * 15), 0xC08040);
        EXPECT_TRUE(files.append_page(p));
        return p.ID;
    }
    qint32 button(qint32 page, float left, float top, float w, float h)
    {
        // created() takes top before left, the reverse of this helper's parameters. Unlike a
        // page's size, w and h are not multiplied by 15.
        TASTE_Typ t = TASTE_Typ::created(0, page, QStringLiteral("Taste"), top, left);
        t.Width = w;
        t.Height = h;
        EXPECT_TRUE(files.append_button(t));
        return t.ID;
    }
    qint32 slider(qint32 page, bool vertical, float left, float top, float w, float h)
    {
        // The page number is narrowed to 16 bits, so it must not exceed 32767.
        REGLER_Typ r = REGLER_Typ::created(0, qint16(page), vertical ? QStringLiteral("V") : QStringLiteral("H"),
                                           QStringLiteral("Regler"), top, left);
        r.Width = w;
        r.Height = h;
        EXPECT_TRUE(files.append_slider(r));
        return r.ID;
    }
    QString file(const QString& name) const { return path_join(folder, name); }

private:
    QTemporaryDir dir;
};

} // namespace kvl::test

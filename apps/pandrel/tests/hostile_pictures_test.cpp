// The designer as the program puts it together, on panel projects with hostile pictures: large
// pictures are held no larger than shown and within the page's budget; pictures left out are
// named once on the status line; copying an element whose picture is a link copies no file from
// outside and says so. The ordinary twin: a project reached through a linked folder, blanks and
// umlauts in its names, shows and copies its pictures.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/ui/prompt.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/page_editor.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// A PNG of 5600 x 5600 grey pixels, about 70 KB: 31 MB decoded at its own size.
const QString& large_picture()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        QImage img(5600, 5600, QImage::Format_Grayscale8);
        img.fill(0x80);
        for (int y = 0; y < img.height(); y += 500)
            std::memset(img.scanLine(y), 0xFF, size_t(img.width()));
        path = dir.filePath(QStringLiteral("gross.png"));
        EXPECT_TRUE(img.save(path, "PNG"));
    }
    return path;
}

bool small_picture(const QString& path, QColor colour)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(colour);
    return img.save(path, "BMP");
}

class HostilePictures : public test::PandrelAssembled {
protected:
    // A panel project `name` in `parent` with one page of `buttons` buttons of w x h pixels;
    // returns the project file.
    QString make_project(const QString& parent, const QString& name, int buttons, QSize px = {65, 54},
                         const QString& page_name = QStringLiteral("Seite 1"))
    {
        dir = QDir(parent).filePath(name + QStringLiteral(" -RVP-"));
        QDir().mkpath(dir);
        PROJEKT_Typ p;
        p.Name = name;
        p.Tag = QStringLiteral("RVP_");
        p.PanelIP = QStringLiteral("127.0.0.1");
        p.blank_reserve();
        const QString file = QDir(dir).filePath(PanelFiles::kProjectFile);
        EXPECT_TRUE(PROJEKT_Datei_schreiben(file, p));
        PanelFiles files;
        files.open(dir);
        SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), page_name, 0, 0, 600 * 15, 800 * 15, 0xE0E0E0);
        EXPECT_TRUE(files.append_page(page));
        page_id = page.ID;
        for (int i = 0; i < buttons; ++i) {
            TASTE_Typ t = TASTE_Typ::created(0, page.ID, QStringLiteral("Taste %1").arg(i + 1), float(10 * 15),
                                             float((10 + i * (px.width() + 5)) * 15));
            t.Width = float(px.width() * 15);
            t.Height = float(px.height() * 15);
            EXPECT_TRUE(files.append_button(t));
        }
        return file;
    }
    QString in_project(const QString& name) const { return QDir(dir).filePath(name); }
    RVPForm* open_page()
    {
        RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_id);
        EXPECT_TRUE(w);
        if (w)
            EXPECT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
        return w;
    }
    void select(RVPForm* w, int i)
    {
        w->EDIT_RemoveSelectBoxes();
        QWidget* e = w->element_widget(i);
        QTest::mousePress(e, Qt::LeftButton, Qt::ShiftModifier, e->rect().center());
        QTest::mouseRelease(e, Qt::LeftButton, Qt::NoModifier, e->rect().center());
    }
    void key(RVPForm* w, Qt::Key k)
    {
        w->surface()->setFocus();
        QTest::keyClick(w->surface(), k, Qt::ControlModifier);
    }
    QLabel* status() { return program->frame().Design_Progr_InfoLabel(); }

    QString dir;
    qint32 page_id = 0;
};

} // namespace

// Four buttons and the page, each with a picture of 5600 x 5600 pixels: every picture is held
// no larger than it is shown (the page's no larger than the page), its own size is known, and the
// budget counts exactly what the window holds.
TEST_F(HostilePictures, LargePicturesAreHeldNoLargerThanShownWithinThePageBudget)
{
    const QString project = make_project(folder.projects_folder(), QStringLiteral("Gross"), 4);
    for (int id = 1; id <= 4; ++id)
        ASSERT_TRUE(QFile::copy(large_picture(), in_project(button_picture(id, 0))));
    ASSERT_TRUE(QFile::copy(large_picture(), in_project(page_picture(page_id))));
    ASSERT_TRUE(start({project}));
    RVPForm* w = open_page();
    ASSERT_TRUE(w);

    qint64 held = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QImage shown = w->shown_picture(i);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), QSize(65, 54));
        EXPECT_EQ(w->element_widget(i)->size(), QSize(65, 54));
        EXPECT_EQ(w->natural_picture_size(i), QSize(5600, 5600));
        EXPECT_EQ(qGray(shown.pixel(30, 30)), 0x80); // the picture's, not the template's
        held += shown.sizeInBytes();
    }
    // The page picture: shown at its own size, held at no more pixels than the page has.
    EXPECT_EQ(w->background_size(), QSize(5600, 5600));
    EXPECT_LE(qint64(w->background().width()) * w->background().height(), qint64(800) * 600);
    EXPECT_GE(qint64(w->background().width()) * w->background().height(), qint64(790) * 590);
    held += w->background().sizeInBytes();
    EXPECT_EQ(w->pictures().budget().held(), held);
    EXPECT_LE(held, kPagePictureBudget);
    EXPECT_EQ(status()->text().contains(QStringLiteral("nicht gezeigt")), false);
}

// Pictures that are links, a FIFO, a device, past the pixel limit or unreadable: each is left
// out (the template stands there), and one status line names them with why.
TEST_F(HostilePictures, PicturesLeftOutAreNamedOnceOnTheStatusLine)
{
    const QString project = make_project(folder.projects_folder(), QStringLiteral("Fremd"), 6);
    const QString outside = QDir(folder.path()).filePath(QStringLiteral("aussen.bmp"));
    ASSERT_TRUE(small_picture(outside, Qt::red));
    ASSERT_TRUE(QFile::link(outside, in_project(button_picture(1, 0))));
    ASSERT_TRUE(test::make_hostile(in_project(button_picture(2, 0)), test::Hostile::Fifo));
    ASSERT_TRUE(test::make_hostile(in_project(button_picture(3, 0)), test::Hostile::Zero));
    ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(4, 0)), QByteArray("kein Bild, nur Text")));
    {
        // A header of 10000 x 10000 pixels: past the largest page (9999 x 9999).
        ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(5, 0)), test::png_claiming(10000, 10000)));
    }
    ASSERT_TRUE(small_picture(in_project(button_picture(6, 0)), Qt::green));
    ASSERT_TRUE(start({project}));
    const QString before = status()->text();
    RVPForm* w;
    {
        test::Watchdog watchdog("page with hostile pictures");
        w = open_page();
    }
    ASSERT_TRUE(w);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->shown_picture(i), default_picture(DefaultPicture::Button)) << i;
    EXPECT_EQ(w->shown_picture(5).pixelColor(5, 5), QColor(Qt::green));

    const QString line = status()->text();
    EXPECT_NE(line, before);
    EXPECT_TRUE(line.contains(QStringLiteral("\"Seite 1\": 5 Bilder nicht gezeigt"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("und 2 weitere"))) << line.toStdString();
    const QString all = status()->toolTip();
    const struct {
        int id;
        const char* why;
    } expected[] = {{1, "symbolischer Verweis"}, {2, "benannte Pipe"}, {3, "symbolischer Verweis"}, {4, "kein lesbares Bild"}, {5, "zu groß"}};
    const QStringList lines = all.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5) << all.toStdString();
    for (const auto& e : expected) {
        const QString name = button_picture(e.id, 0);
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(name); });
        ASSERT_NE(it, lines.end()) << name.toStdString();
        EXPECT_TRUE(it->contains(QString::fromUtf8(e.why))) << it->toStdString();
    }
    // A page opened again says it again (once per page opened).
    program->frame().status(QString());
    w->close();
    ASSERT_TRUE(open_page());
    EXPECT_TRUE(status()->text().contains(QStringLiteral("5 Bilder"))) << status()->text().toStdString();
}

// A button whose picture is a link to a file outside: neither a copy nor a cut takes that file
// into the project; the paste names the picture and why. Its other picture, a regular file, is
// copied.
TEST_F(HostilePictures, AnElementCopyTakesNoLinkedPictureAndSaysSo)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        const QString project = make_project(folder.projects_folder(), cut ? QStringLiteral("Schnitt") : QStringLiteral("Kopie"), 1);
        const QString outside = QDir(folder.path()).filePath(QStringLiteral("geheim.bmp"));
        ASSERT_TRUE(small_picture(outside, Qt::red));
        ASSERT_TRUE(QFile::link(outside, in_project(button_picture(1, 0))));
        ASSERT_TRUE(small_picture(in_project(button_picture(1, 1)), Qt::green));
        ASSERT_TRUE(start({project}));
        RVPForm* w = open_page();
        ASSERT_TRUE(w);
        select(w, 0);
        auto script = std::make_shared<ScriptedResponder>();
        if (cut)
            script->expect_question(QStringLiteral("entfernen"), QMessageBox::Yes);
        script->expect_message(button_picture(1, 0));
        ScopedResponder guard(script);
        key(w, cut ? Qt::Key_X : Qt::Key_C);
        key(w, Qt::Key_V);
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
        ASSERT_FALSE(script->seen().isEmpty());
        const QString said = script->seen().last().text;
        EXPECT_TRUE(said.contains(QStringLiteral("nicht kopiert"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("symbolischer Verweis"))) << said.toStdString();
        ASSERT_EQ(program->state().Dateien.Datei_Tasten().count(), 2);
        EXPECT_FALSE(QFileInfo::exists(in_project(button_picture(2, 0))));
        EXPECT_FALSE(QFileInfo(in_project(button_picture(2, 0))).isSymLink());
        QImage copied;
        EXPECT_TRUE(copied.load(in_project(button_picture(2, 1))));
        EXPECT_EQ(copied.pixelColor(0, 0), QColor(Qt::green));
        QFile::remove(outside);
    }
}

// The ordinary twin: a project in a folder reached through a link, blanks and umlauts in the
// names of folder, page and files' place, shows its pictures and copies them with its elements.
TEST_F(HostilePictures, AProjectThroughALinkedFolderShowsAndCopiesItsPictures)
{
    const QString real = QDir(folder.path()).filePath(QStringLiteral("Echte Projekte Ä"));
    ASSERT_TRUE(QDir().mkpath(real));
    const QString linked = QDir(folder.path()).filePath(QStringLiteral("Verknüpfte Projekte"));
    ASSERT_TRUE(QFile::link(real, linked));
    const QString project = make_project(linked, QStringLiteral("Küche Ölraum"), 2, {65, 54}, QStringLiteral("Übersicht Süd"));
    ASSERT_TRUE(small_picture(in_project(button_picture(1, 0)), Qt::yellow));
    ASSERT_TRUE(QFile::copy(large_picture(), in_project(button_picture(2, 0))));
    ASSERT_TRUE(start({project}));
    RVPForm* w = open_page();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->shown_picture(0).pixelColor(5, 5), QColor(Qt::yellow));
    EXPECT_EQ(qGray(w->shown_picture(1).pixel(30, 30)), 0x80);
    EXPECT_FALSE(status()->text().contains(QStringLiteral("nicht gezeigt"))) << status()->text().toStdString();

    select(w, 0);
    key(w, Qt::Key_C);
    key(w, Qt::Key_V); // no prompt: the test main's responder fails on any
    ASSERT_EQ(program->state().Dateien.Datei_Tasten().count(), 3);
    EXPECT_EQ(test::read_file_bytes(in_project(button_picture(3, 0))), test::read_file_bytes(in_project(button_picture(1, 0))));
    const int pasted = w->page().find(ElementKind::Button, 3);
    ASSERT_GE(pasted, 0);
    EXPECT_EQ(w->shown_picture(pasted).pixelColor(5, 5), QColor(Qt::yellow));
}

// The studio's device pictures, as the program puts the studio together: a catalogue picture
// that is a FIFO or a link to /dev/zero is left out at once, and a normal one shows, also with
// blanks and umlauts in its name and in a program folder reached through a link.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "apps/korvex/tests/korvex_fixture.h"
#include "testing/hostile_files.h"

using namespace kvl;

namespace {

class HostileKorvexPictures : public KorvexFixture {
protected:
    // The studio on the program folder reached through `app_path`, with `project` open.
    bool start_at(const QString& app_path, const QString& project)
    {
        program = std::make_unique<KorvexProgram>();
        MDIForm1::LoadOptions o;
        o.app_path = app_path;
        o.arguments = {project};
        o.single_instance = false;
        o.splash = false;
        return program->start(o);
    }
    void set_picture(int katalog_nr, const QString& relative)
    {
        ASSERT_TRUE(ini_write(folder.catalogue_file(), QString::number(katalog_nr), QStringLiteral("PicBMP"), relative));
    }
};

QImage picture(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return img;
}

} // namespace

TEST_F(HostileKorvexPictures, ACataloguePictureThatIsNoFileIsLeftOutAndANormalOneShows)
{
    const QString pictures = folder.file(QStringLiteral("Geraetebilder"));
    // Type 1: a wide picture under a name with blanks and umlauts; type 2: a tall one.
    const QSize wide(400, 40), tall(30, 300);
    ASSERT_TRUE(QFile::remove(QDir(pictures).filePath(QStringLiteral("KVLC1.bmp"))));
    ASSERT_TRUE(picture(wide).save(QDir(pictures).filePath(QStringLiteral("Zentrale Ä ö.bmp")), "BMP"));
    set_picture(1, QStringLiteral("Geraetebilder/Zentrale Ä ö.bmp"));
    ASSERT_TRUE(picture(tall).save(QDir(pictures).filePath(QStringLiteral("KVLC1B.bmp")), "BMP"));
    // Types 3 and 4: a FIFO and a link to a device in the pictures' place.
    ASSERT_TRUE(test::make_hostile(QDir(pictures).filePath(QStringLiteral("KVLNETBOX.bmp")), test::Hostile::Fifo));
    ASSERT_TRUE(test::make_hostile(QDir(pictures).filePath(QStringLiteral("KVLEIB1.bmp")), test::Hostile::Zero));
    const auto types = catalogue_types(folder.catalogue_file());
    ASSERT_GE(types.size(), 4);
    const QString project = write_project(folder, {types[0], types[2], types[3]});
    // The program folder as the user reaches it: through a link with a blank and an umlaut.
    QTemporaryDir outside;
    const QString linked = QDir(outside.path()).filePath(QStringLiteral("Kavelo Studio ü"));
    ASSERT_TRUE(QFile::link(folder.path(), linked));

    test::Watchdog watchdog("studio showing catalogue pictures that are no files");
    ASSERT_TRUE(start_at(linked, project));
    w()->Project_Steps_Click(2);
    w()->refresh_system_view();
    // Shown within the slot's 80 x 56, keeping its proportions.
    EXPECT_EQ(w()->SYS_Collection_Pic(1)->pixmap().size(), wide.scaled(80, 56, Qt::KeepAspectRatio));
    EXPECT_TRUE(w()->SYS_Collection_Pic(2)->pixmap().isNull());
    EXPECT_TRUE(w()->SYS_Collection_Pic(3)->pixmap().isNull());
    // The catalogue list: its picture beside the descriptions.
    QListWidget* list = w()->DEV_SYSTEM_List();
    for (const int row : {2, 3}) {
        SCOPED_TRACE(row);
        list->setCurrentRow(row);
        EXPECT_TRUE(w()->SYS_DEV_Image()->pixmap().isNull());
        EXPECT_FALSE(w()->SYS_DEV_Descript1()->text().isEmpty());
    }
    // A normal picture fills the box less a margin of 4 pixels, keeping its proportions.
    const QSize box = w()->SYS_DEV_Image()->size() - QSize(4, 4);
    for (const auto& [row, size] : {std::pair{0, wide}, std::pair{1, tall}}) {
        SCOPED_TRACE(row);
        list->setCurrentRow(row);
        EXPECT_EQ(w()->SYS_DEV_Image()->pixmap().size(), size.scaled(box, Qt::KeepAspectRatio));
    }
}

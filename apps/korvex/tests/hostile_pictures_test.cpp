// The studio's device pictures, as the program puts the studio together: a catalogue picture
// that is a FIFO or a link to /dev/zero is left out at once, and a normal one shows, also with
// blanks and umlauts in its name and in a program folder reached through a link.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/types.h>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/picture_decoders.h"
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

// A decoder that reads and never answers: the studio starts, paints and answers events at once,
// its own catalogue pictures decoded without a decoder; a catalogue picture outside the program
// folder waits for a decoder off the window thread and shows once a working one answers.
TEST_F(HostileKorvexPictures, ASilentDecoderHoldsNoWindowAtStart)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QSize own(60, 40), received(40, 60);
    const QString pictures = folder.file(QStringLiteral("Geraetebilder"));
    ASSERT_TRUE(picture(own).save(QDir(pictures).filePath(QStringLiteral("KVLC1B.bmp")), "BMP"));
    const QString far = QDir(outside.path()).filePath(QStringLiteral("Fremd.bmp"));
    ASSERT_TRUE(picture(received).save(far, "BMP"));
    set_picture(1, QDir(folder.path()).relativeFilePath(far));
    const auto types = catalogue_types(folder.catalogue_file());
    ASSERT_GE(types.size(), 2);
    const QString project = write_project(folder, {types[0], types[1]});

    const QString pids = QDir(outside.path()).filePath(QStringLiteral("pids"));
    const QString silent = QDir(outside.path()).filePath(QStringLiteral("silent_decoder"));
    {
        QFile script(silent);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec cat > /dev/null\n").arg(pids).toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    const QString real = picture_decoder_program();
    set_picture_decoder_program(silent);
    const auto end_silent_decoders = [&] {
        set_picture_decoder_program(real);
        QFile f(pids);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& pid : f.readAll().split('\n'))
                if (pid.toInt() > 0)
                    ::kill(pid_t(pid.toInt()), SIGKILL);
    };

    test::Watchdog watchdog("studio with a silent picture decoder", 60);
    QElapsedTimer clock;
    clock.start();
    const bool started = start_at(folder.path(), project);
    w()->Project_Steps_Click(0);
    // It paints, and a queued event comes through.
    const bool painted = !w()->window()->grab().isNull();
    bool answered = false;
    QTimer::singleShot(0, w(), [&] { answered = true; });
    const bool came = test::wait_until([&] { return answered; });
    const qint64 took = clock.elapsed();
    const bool own_shown = !w()->SYS_Collection_Pic(2)->pixmap().isNull();
    const bool other_shown = !w()->SYS_Collection_Pic(1)->pixmap().isNull();
    end_silent_decoders();
    ASSERT_TRUE(started);
    EXPECT_TRUE(painted);
    EXPECT_TRUE(came);
    // The decoder's own wait is far longer than this: ten seconds mean the window never waited.
    EXPECT_LT(took, 10000);
    EXPECT_TRUE(own_shown);
    EXPECT_EQ(w()->SYS_Collection_Pic(2)->pixmap().size(), own.scaled(80, 56, Qt::KeepAspectRatio));
    EXPECT_FALSE(other_shown);

    // A working decoder: the picture outside the program folder shows once it is decoded.
    w()->refresh_system_view();
    EXPECT_TRUE(test::wait_until([&] { return !w()->SYS_Collection_Pic(1)->pixmap().isNull(); }));
    EXPECT_EQ(w()->SYS_Collection_Pic(1)->pixmap().size(), received.scaled(80, 56, Qt::KeepAspectRatio));
}

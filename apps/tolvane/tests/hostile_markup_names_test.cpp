// The virtual server as the program puts it together, refusing a received project whose name
// reads as markup naming a picture beside it (in the folder it was started in): the error panel
// shows the name's characters, and the picture is never opened.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "apps/tolvane/tolvane_program.h"
#include "common/records.h"
#include "studio/core/project_file.h"
#include "testing/markup_text.h"
#include "testing/test_support.h"

using namespace kvl;

TEST(HostileServerMarkupNames, ANameReadingAsMarkupIsShownAsItsCharactersAndItsPictureIsNeverOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const test::MarkupFolder markup = test::make_markup_folder(dir.path());
    const QString name = QStringLiteral("<img src=green.png>.KVL");
    {
        QFile f(dir.filePath(name)); // past the format's limit, sparse: nothing on disk
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(SYS_Datensatz::kSize) * (kMaxRecords + 2)));
    }
    const QString started_in = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    struct Back {
        QString dir;
        ~Back() { QDir::setCurrent(dir); }
    } back{started_in};

    test::OpenWatch watch(markup.picture);
    ASSERT_TRUE(watch.ok());
    TolvaneProgram program;
    program.start({name}, test::free_tcp_port(),
                  QStringLiteral("tolvane-markup-%1").arg(QCoreApplication::applicationPid()));
    QLabel* said = program.window().error_label_text();
    ASSERT_TRUE(test::wait_until([&] { return said->isVisible() && said->text().contains(QStringLiteral("zu groß")); }))
        << said->text().toStdString();
    EXPECT_TRUE(said->text().startsWith(name + QStringLiteral(": "))) << said->text().toStdString();
    EXPECT_TRUE(test::shows_characters(said));
    EXPECT_FALSE(test::holds_green(program.window().grab().toImage()));
    EXPECT_EQ(watch.opens(), 0);
}

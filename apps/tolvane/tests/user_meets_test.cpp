// The virtual server as a user meets it: a project past the format's limit is refused with a
// word on the error panel, with protocol recording off as it is at start.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "apps/tolvane/tolvane_program.h"
#include "common/records.h"
#include "studio/core/project_file.h"
#include "testing/test_support.h"

using namespace kvl;

TEST(UserMeetsServer, AProjectPastTheLimitIsRefusedWithAWord)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Gross.KVL"));
    {
        QFile f(project); // sparse: nothing on disk
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(SYS_Datensatz::kSize) * (kMaxRecords + 2)));
    }
    TolvaneProgram program;
    program.start({project}, test::free_tcp_port(),
                  QStringLiteral("tolvane-user-meets-%1").arg(QCoreApplication::applicationPid()));
    ASSERT_FALSE(program.server().protocol().recording());
    ASSERT_TRUE(test::wait_until([&] { return program.server().error_text().contains(QStringLiteral("zu groß")); }))
        << program.server().error_text().toStdString();
    QLabel* said = program.window().error_label_text();
    ASSERT_TRUE(test::wait_until([&] { return said->isVisible(); }));
    EXPECT_TRUE(said->text().startsWith(QStringLiteral("Gross.KVL: "))) << said->text().toStdString();
    // The whole text fits the panel.
    const QRect cr = said->contentsRect();
    const QRect needed = QFontMetrics(said->font())
                             .boundingRect(QRect(0, 0, cr.width(), 100000), int(said->alignment()) | Qt::TextWordWrap,
                                           said->text());
    EXPECT_LE(needed.height(), cr.height()) << said->text().toStdString();
    EXPECT_TRUE(program.server().state().project.isEmpty());
    const QString shots = qEnvironmentVariable("KVL_SHOT_DIR");
    if (!shots.isEmpty())
        program.window().grab().save(QDir(shots).filePath(QStringLiteral("tolvane_too_big.png")));
}

// Panel project folders come from others: an element file may be a link to a file outside
// the project, or a sparse file far past what the format holds.
#include "designer/core/panel_files.h"
#include "designer/core/panel_records.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using kvl::test::folder_state;
using kvl::test::write_file_bytes;

// The repair of a short last record, and every later write, would reach the link's target:
// the linked file is refused with the open failure and nothing outside changes.
TEST(HostileFiles, AnElementFileLinkedOutsideTheProjectIsRefusedAndNeverRepaired)
{
    const struct {
        const char* what;
        const char* name;
        QByteArray bytes; // of the file the link leads to; empty: there is none
    } cases[] = {
        {"button file, short last record", "RVP_BUTTON.DAT", QByteArray(TASTE_Typ::kSize + 100, 'v')},
        {"page file, whole records", "RVP_PAGE.DAT", QByteArray(2 * SEITE_Typ::kSize, 'v')},
        {"slider file, the link leads nowhere yet", "RVP_LEVEL.DAT", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir project;
        QTemporaryDir outside;
        if (!c.bytes.isEmpty())
            ASSERT_TRUE(write_file_bytes(outside.filePath("victim.dat"), c.bytes));
        const QMap<QString, QByteArray> before = folder_state(outside.path());
        ASSERT_TRUE(QFile::link(outside.filePath("victim.dat"), project.filePath(QString::fromLatin1(c.name))));

        PanelFiles files;
        QStringList announced;
        QObject::connect(&files, &PanelFiles::write_failed, [&](const QString& m) { announced << m; });
        const WriteResult r = files.open(project.path());
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error().contains(QString::fromLatin1(c.name) + QStringLiteral(": kann nicht geöffnet werden")))
            << r.error().toStdString();
        EXPECT_TRUE(r.error().contains(QStringLiteral("symbolischer Verweis"))) << r.error().toStdString();
        EXPECT_FALSE(files.is_open());
        EXPECT_EQ(announced.size(), 1);
        EXPECT_EQ(folder_state(outside.path()), before) << "nothing outside the project changed";
        EXPECT_TRUE(QFileInfo(project.filePath(QString::fromLatin1(c.name))).isSymLink());
    }
}

// A sparse file costs nothing on disk: one of a terabyte would take the memory of the
// machine if it were read. It is refused by its size alone.
TEST(HostileFiles, AnElementFilePastTheFormatsLimitIsRefusedUnread)
{
    constexpr qint64 kTerabyte = qint64(1) << 40;
    for (const char* name : {"RVP_PAGE.DAT", "RVP_BUTTON.DAT", "RVP_LEVEL.DAT"}) {
        SCOPED_TRACE(name);
        QTemporaryDir project;
        QFile sparse(project.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(kTerabyte + 7)); // a short last record: no repair may run either
        sparse.close();
        PanelFiles files;
        const WriteResult r = files.open(project.path());
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error().contains(QString::fromLatin1(name) + QStringLiteral(": die Datei ist zu groß")))
            << r.error().toStdString();
        EXPECT_TRUE(r.error().contains(QStringLiteral("32767"))) << r.error().toStdString();
        EXPECT_EQ(QFileInfo(sparse.fileName()).size(), kTerabyte + 7);
    }
    // At the limit a file still opens.
    QTemporaryDir project;
    ASSERT_TRUE(write_file_bytes(project.filePath("RVP_PAGE.DAT"), QByteArray(kMaxRecords * SEITE_Typ::kSize, '\0')));
    PanelFiles files;
    ASSERT_TRUE(files.open(project.path()).ok());
    EXPECT_EQ(files.Datei_Seiten().count(), kMaxRecords);
}

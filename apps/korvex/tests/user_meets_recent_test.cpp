// The studio as a user meets it: a project refused as too big stays out of the recent list,
// from the command line and from the menu; one that opens enters it.
#include <QFile>
#include <QTemporaryDir>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/records.h"
#include "common/ui/prompt.h"
#include "studio/core/project_commands.h"

namespace kvl {
namespace {

class UserMeetsStudioRecent : public KorvexFixture {
protected:
    QStringList recent() const { return read_recent_files(folder.ini_file()); }
};

TEST_F(UserMeetsStudioRecent, AProjectRefusedAsTooBigStaysOutOfTheRecentList)
{
    const QString big = QDir(folder.projects_folder()).filePath(QStringLiteral("Gross.KVL"));
    {
        QFile f(big); // sparse: nothing on disk
        ASSERT_TRUE(QDir().mkpath(folder.projects_folder()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(SYS_Datensatz::kSize) * (kMaxRecords + 2)));
    }
    const QString demo = QDir(folder.projects_folder()).filePath(QStringLiteral("Demo.KVL"));
    ASSERT_TRUE(QFile::copy(QDir(test::program_dir()).filePath(QStringLiteral("Projekte/Demo/Demo.KVL")), demo));

    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("zu groß"));
    ScopedResponder guard(script);
    ASSERT_TRUE(start({big}));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_FALSE(recent().contains(big)) << recent().join(QLatin1Char('|')).toStdString();

    // From the menu: the refused one stays out, the one that opens enters.
    script->expect_file(QString(), big);
    script->expect_message(QStringLiteral("zu groß"));
    w()->on_menu_Projekt_Oeffnen();
    EXPECT_FALSE(recent().contains(big));
    script->expect_file(QString(), demo);
    w()->on_menu_Projekt_Oeffnen();
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(recent().value(0), demo);
    EXPECT_FALSE(recent().contains(big));
    // The menu shows what the list holds.
    EXPECT_EQ(w()->mnuRecentFile(1)->data().toString(), demo);
    EXPECT_FALSE(w()->mnuRecentFile(2)->isVisible() && w()->mnuRecentFile(2)->data().toString() == big);
}

} // namespace
} // namespace kvl

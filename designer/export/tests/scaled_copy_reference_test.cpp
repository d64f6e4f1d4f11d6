// The reference studio project of a scaled copy: a relative one is counted anew from the copy's
// folder, so the copy names the same studio project wherever it is written.
#include "designer/core/pandrel_state.h"
#include "designer/export/scaled_copy.h"
#include "export_fixture.h"

#include <QFileInfo>

#include "testing/test_support.h"

namespace kvl::test {
namespace {

// Each test case runs a whole copy on disk and reads the reference back from the copy's project
// file, so it checks the stored text and not just the path arithmetic.
class UserMeetsScaledCopyReference : public ::testing::Test {
protected:
    // Saves the project with the given reference, copies it and returns the StudioRef found at the
    // destination. The source project is rewritten on every call, so one fixture serves all cases;
    // three of them share the folder Export -RVP-, and the later ones write over the earlier copy.
    QString copy_with_reference(const QString& stored, const QString& destination)
    {
        disk.project.Name = QStringLiteral("Demo");
        disk.project.StudioRef = stored;
        disk.write_project();
        ScaledCopySettings s;
        s.source = disk.folder;
        s.destination = destination;
        s.name = QStringLiteral("Demo");
        ScaledCopyRun run;
        run.start(s);
        run.run_to_end();
        EXPECT_TRUE(run.complete());
        return PROJEKT_Typ::read(read_bytes(path_join(destination, PanelFiles::kProjectFile))).StudioRef;
    }
    PanelProjectOnDisk disk;
};

} // namespace

TEST_F(UserMeetsScaledCopyReference, ARelativeReferenceNamesTheSameFileFromTheCopy)
{
    const QString parent = QFileInfo(disk.folder).path();
    // The stored ../Demo/Demo.KVL counts from the project folder, one level below parent, and so
    // means this path. The test creates no such file: only the paths are compared.
    const QString studio = QDir(parent).filePath(QStringLiteral("Demo/Demo.KVL"));
    // 170 levels take 170 x 3 = 510 characters of ../ alone, more than the 500 of the field, so
    // the absolute path is expected.
    const QString deep = QStringList(170, QStringLiteral("x")).join(QLatin1Char('/'));
    const struct {
        const char* what;
        QString stored;
        QString destination;
        QString expected;
    } cases[] = {
        {"default folder, one level deeper", QStringLiteral("../Demo/Demo.KVL"),
         QDir(disk.folder).filePath(QStringLiteral("Export -RVP-")), QStringLiteral("../../Demo/Demo.KVL")},
        {"beside the project", QStringLiteral("../Demo/Demo.KVL"), QDir(parent).filePath(QStringLiteral("Kunde -RVP-")),
         QStringLiteral("../Demo/Demo.KVL")},
        {"two levels elsewhere", QStringLiteral("../Demo/Demo.KVL"), QDir(parent).filePath(QStringLiteral("a/b -RVP-")),
         QStringLiteral("../../Demo/Demo.KVL")},
        {"absolute stays", studio, QDir(disk.folder).filePath(QStringLiteral("Export -RVP-")), studio},
        {"none stays none", QString(), QDir(disk.folder).filePath(QStringLiteral("Export -RVP-")), QString()},
        // Counted from a folder 170 levels deep, the relative path would not fit the field.
        {"too long for the field", QStringLiteral("../Demo/Demo.KVL"), QDir(parent).filePath(deep),
         QDir::cleanPath(studio)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString ref = copy_with_reference(c.stored, c.destination);
        EXPECT_EQ(ref, c.expected);
        // An empty reference names no file to resolve. The others, relative or absolute, must lead
        // from the copy back to the same studio file.
        if (!c.stored.isEmpty())
            EXPECT_EQ(QDir::cleanPath(studio_reference_file(ref, c.destination)), QDir::cleanPath(studio));
    }
}

// The field holds 500 characters: a relative reference of exactly 500 stays relative, one of 501
// is written absolute.
TEST(UserMeetsScaledCopyReferenceLimit, ARelativeReferenceUpToTheFieldsWidth)
{
    const QString copy = QStringLiteral("/p/") + QStringList(160, QStringLiteral("x")).join(QLatin1Char('/'));
    // The 160 levels below /p give 480 characters and Demo/ adds 5, so a name of 15 characters
    // makes 500 and one of 16 makes 501.
    const QString up = QStringLiteral("../").repeated(160);
    for (const QString name : {QStringLiteral("DemoProject.KVL"), QStringLiteral("DemoProjekt1.KVL")}) {
        const QString moved = studio_reference_for_copy(QStringLiteral("../Demo/") + name, QStringLiteral("/p/panel"), copy);
        if (name.size() == 15)
            EXPECT_EQ(moved, up + QStringLiteral("Demo/") + name);
        else
            EXPECT_EQ(moved, QStringLiteral("/p/Demo/") + name);
    }
    // Ties the counted lengths to the field's constant: if the width changes, this fails and the
    // names above must be chosen anew.
    EXPECT_EQ((up + QStringLiteral("Demo/DemoProject.KVL")).size(), PROJEKT_Typ::kStudioRefWidth);
}

} // namespace kvl::test

/*
 * Tests the folder dialog on a small tree in a temporary directory. FolderBrowser gets its start
 * folder, root and status line from Options, and the tests read the choice, the buttons and the
 * tree directly, without running it as a modal dialog. The tree is filled by a QFileSystemModel,
 * which reads folders in the background, so the scrolling test has to wait for it. The last test
 * calls Ordner_auswaehlen instead, with scripted answers in place of a dialog.
 */
#include "common/ui/folder_picker.h"
#include "common/ui/prompt.h"

#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "testing/test_support.h"

using namespace kvl;

namespace {

// Each test gets its own tree: "Projekte" with "Kunde A" in it, and "Bibliothek" beside it.
class FolderPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Projekte/Kunde A")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Bibliothek")));
    }
    // Cleaned, so that the expected paths compare equal, as text, to those the dialog returns.
    QString path(const QString& rel) const { return QDir::cleanPath(dir.filePath(rel)); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(FolderPickerTest, PreselectsTheInitialFolderAndReturnsTheChoice)
{
    FolderBrowser::Options o;
    o.title = QStringLiteral("?");
    o.initial_folder = path(QStringLiteral("Projekte/Kunde A"));
    FolderBrowser b(o, nullptr);
    EXPECT_EQ(b.selected_path(), o.initial_folder);
    EXPECT_TRUE(b.ok_button()->isEnabled());
    EXPECT_FALSE(b.status_label()->isVisible());
    // select_path() reports whether the folder could be chosen, and the choice replaces the
    // preselected one.
    ASSERT_TRUE(b.select_path(path(QStringLiteral("Bibliothek"))));
    EXPECT_EQ(b.selected_path(), path(QStringLiteral("Bibliothek")));
}

// A scroll done before the folders are read and sorted would miss its target, as rows are still
// added above it. The test therefore waits for the model first and for the view second.
TEST_F(FolderPickerTest, ThePreselectedFolderIsScrolledIntoViewOnceTheTreeHasLoaded)
{
    // Many folders before the preselected one: it lies far below the first screenful.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Projekte/A%1").arg(i, 2, 10, QLatin1Char('0'))));
    FolderBrowser::Options o;
    o.initial_folder = path(QStringLiteral("Projekte/Kunde A"));
    FolderBrowser b(o, nullptr);
    b.show();
    QTreeView* t = b.tree();
    auto* m = qobject_cast<QFileSystemModel*>(t->model());
    ASSERT_NE(m, nullptr);
    // A00 to A59 and "Kunde A" make 61 rows, the last being row 60.
    const QModelIndex parent = m->index(path(QStringLiteral("Projekte")));
    // Read and sorted: "Kunde A" comes last.
    ASSERT_TRUE(kvl::test::wait_until(
        [&] { return m->rowCount(parent) == 61 && m->index(o.initial_folder).row() == 60; }, 5000));
    // The view scrolls once it has laid the rows out.
    EXPECT_TRUE(kvl::test::wait_until([&] {
        const QRect r = t->visualRect(t->currentIndex());
        // The whole row must lie inside the viewport; an invalid rectangle means that it has not
        // been laid out yet.
        return r.isValid() && t->viewport()->rect().contains(r);
    }));
    EXPECT_EQ(b.selected_path(), o.initial_folder);
}

// The dialog falls back to no choice at all, and OK stays disabled until there is one.
TEST_F(FolderPickerTest, AMissingInitialFolderOpensWithoutAChoice)
{
    FolderBrowser::Options o;
    o.initial_folder = path(QStringLiteral("gibt es nicht"));
    FolderBrowser b(o, nullptr);
    EXPECT_TRUE(b.selected_path().isEmpty());
    EXPECT_FALSE(b.ok_button()->isEnabled());
}

TEST_F(FolderPickerTest, StatusLineShowsAuswahlAndTheShortenedPath)
{
    FolderBrowser::Options o;
    o.title = QStringLiteral("$"); // marks the status line: no title shown
    o.status_line = true;
    o.initial_folder = path(QStringLiteral("Projekte/Kunde A"));
    FolderBrowser b(o, nullptr);
    b.show();
    EXPECT_FALSE(b.findChild<QLabel*>(QStringLiteral("title"))->isVisible());
    EXPECT_TRUE(b.status_label()->isVisible());
    EXPECT_TRUE(b.status_text().startsWith(QStringLiteral("Auswahl: ")));

    const QFontMetrics fm(b.status_label()->font());
    const QString long_path = QStringLiteral("/sehr/langer/pfad/mit/vielen/ordnern/bis/zum/ziel/Kunde A");
    // Room for only part of the path, measured in the label's own font, so the shortening is
    // forced whatever font is in use.
    const int width = fm.horizontalAdvance(QStringLiteral("Auswahl: /sehr/lang"));
    const QString shown = status_line_text(long_path, fm, width);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Auswahl: ")));
    EXPECT_TRUE(shown.contains(QChar(0x2026))); // ellipsis
    EXPECT_LE(fm.horizontalAdvance(shown), width);
    // With room to spare the path is shown in full, without an ellipsis.
    EXPECT_EQ(status_line_text(QStringLiteral("/kurz"), fm, 1000), QStringLiteral("Auswahl: /kurz"));
}

// A folder outside the root cannot be chosen, even by its path: select_path() returns false.
TEST_F(FolderPickerTest, ARootFolderLimitsTheTree)
{
    FolderBrowser::Options o;
    o.root_folder = path(QStringLiteral("Projekte"));
    FolderBrowser b(o, nullptr);
    EXPECT_TRUE(b.select_path(path(QStringLiteral("Projekte/Kunde A"))));
    EXPECT_FALSE(b.select_path(path(QStringLiteral("Bibliothek"))));
}

TEST_F(FolderPickerTest, OrdnerAuswaehlenAsksThroughThePromptService)
{
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_folder(QStringLiteral("?"), path(QStringLiteral("Bibliothek")));
    script->expect_folder(QString(), QString());
    ScopedResponder guard(script);
    EXPECT_EQ(Ordner_auswaehlen(QStringLiteral("?"), path(QStringLiteral("Projekte")), nullptr),
              path(QStringLiteral("Bibliothek")));
    // The second argument reaches the dialog as its start folder.
    EXPECT_EQ(script->seen()[0].directory, path(QStringLiteral("Projekte")));
    // Cancelled: empty text.
    EXPECT_TRUE(Ordner_auswaehlen(QStringLiteral("$"), QString(), nullptr, true).isEmpty());
    // The "$" is a mark and not a title, so the prompt must be asked with an empty one; the script
    // above expects the same.
    EXPECT_TRUE(script->seen()[1].title.isEmpty());
}

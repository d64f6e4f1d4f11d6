// The designer as the program puts it together, on a received panel project in folders whose
// path reads as markup naming a picture: every text that names the folder (the message of its
// missing reference, the status line of pictures left out and its tool tip) shows the path's
// characters, and the picture it names is never opened.
#include <QDir>
#include <QLabel>
#include <QToolTip>
#include <gtest/gtest.h>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/ui/prompt.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/page_editor.h"
#include "testing/hostile_files.h"
#include "testing/markup_text.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

class HostileMarkupNames : public test::PandrelAssembled {};

} // namespace

TEST_F(HostileMarkupNames, AFolderReadingAsMarkupIsShownAsItsCharactersAndItsPictureIsNeverOpened)
{
    const test::MarkupFolder markup = test::make_markup_folder(QDir(folder.path()).filePath(QStringLiteral("Empfangen")));
    PROJEKT_Typ p;
    PanelFiles files;
    QString dir;
    const QString project = test::blank_panel_project(markup.folder, QStringLiteral("Fremd"), dir, p, files);
    SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite 1"), 0, 0, 600 * 15, 800 * 15, 0xE0E0E0);
    ASSERT_TRUE(files.append_page(page));
    TASTE_Typ button = TASTE_Typ::created(0, page.ID, QStringLiteral("Taste 1"), 150, 150);
    ASSERT_TRUE(files.append_button(button));
    // The button's picture is a FIFO: left out and named with its path.
    ASSERT_TRUE(test::make_hostile(QDir(dir).filePath(button_picture(1, 0)), test::Hostile::Fifo));
    // The studio project it refers to was not received.
    p.StudioRef = QStringLiteral("../Fremd/Fremd.KVL");
    p.StartPage = page.ID;
    ASSERT_TRUE(PROJEKT_Datei_schreiben(project, p));

    test::OpenWatch watch(markup.picture);
    ASSERT_TRUE(watch.ok());
    auto shown = std::make_shared<test::ShowingResponder>();
    {
        ScopedResponder answers(shown);
        ASSERT_TRUE(start({project}));
    }
    ASSERT_EQ(shown->shown().size(), 1);
    const test::ShowingResponder::Shown& said = shown->shown().first();
    const QString reference = QDir::cleanPath(markup.folder + QStringLiteral("/Fremd/Fremd.KVL"));
    EXPECT_TRUE(said.text.contains(reference + QStringLiteral("   ist keine Kavelo Projektdatei !!"))) << said.text.toStdString();
    EXPECT_TRUE(said.as_characters) << said.text.toStdString();
    EXPECT_FALSE(test::holds_green(said.picture));

    ASSERT_TRUE(program->pages().Seite_im_Editor_oeffnen(page.ID));
    QLabel* status = program->frame().Design_Progr_InfoLabel();
    ASSERT_TRUE(test::wait_until([status] { return status->text().contains(QStringLiteral("1 Bild nicht gezeigt")); }, 60000))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(markup.folder)) << status->text().toStdString();
    EXPECT_TRUE(test::shows_characters(status));

    QLabel* tip = test::shown_tool_tip(status);
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->text().contains(QDir(dir).filePath(button_picture(1, 0)))) << tip->text().toStdString();
    EXPECT_TRUE(test::shows_characters(tip));
    EXPECT_FALSE(test::holds_green(tip->grab().toImage()));
    if (const QString shots = qEnvironmentVariable("KVL_SHOT_DIR"); !shots.isEmpty()) {
        said.picture.save(QDir(shots).filePath(QStringLiteral("pandrel_markup_message.png")));
        program->frame().grab().save(QDir(shots).filePath(QStringLiteral("pandrel_markup_status.png")));
        tip->grab().save(QDir(shots).filePath(QStringLiteral("pandrel_markup_tip.png")));
    }
    QToolTip::hideText();

    EXPECT_EQ(watch.opens(), 0);
}

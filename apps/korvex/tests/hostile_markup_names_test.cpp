// The studio as the program puts it together, on a received file in folders whose path reads as
// markup naming a picture: its message shows the path's characters, and the picture it names is
// never opened.
#include <QDir>
#include <gtest/gtest.h>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/ui/prompt.h"
#include "testing/markup_text.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

class HostileStudioMarkupNames : public KorvexFixture {};

} // namespace

TEST_F(HostileStudioMarkupNames, AFolderReadingAsMarkupIsShownAsItsCharactersAndItsPictureIsNeverOpened)
{
    const test::MarkupFolder markup = test::make_markup_folder(QDir(folder.path()).filePath(QStringLiteral("Empfangen")));
    const QString file = QDir(markup.folder).filePath(QStringLiteral("Fremd.KVL"));
    ASSERT_TRUE(test::write_file_bytes(file, QByteArray("kein Projekt")));

    test::OpenWatch watch(markup.picture);
    ASSERT_TRUE(watch.ok());
    auto shown = std::make_shared<test::ShowingResponder>();
    {
        ScopedResponder answers(shown);
        start({file});
    }
    ASSERT_EQ(shown->shown().size(), 1);
    const test::ShowingResponder::Shown& said = shown->shown().first();
    EXPECT_TRUE(said.text.startsWith(QStringLiteral("Datei:   ") + file + QStringLiteral("   ist keine Kavelo Projektdatei !!")))
        << said.text.toStdString();
    EXPECT_TRUE(said.as_characters) << said.text.toStdString();
    EXPECT_FALSE(test::holds_green(said.picture));
    EXPECT_EQ(watch.opens(), 0);
    if (const QString shots = qEnvironmentVariable("KVL_SHOT_DIR"); !shots.isEmpty())
        said.picture.save(QDir(shots).filePath(QStringLiteral("korvex_markup_message.png")));
}

// Text from outside that reads as markup naming a picture: the prompt service's message boxes and
// questions, and while PlainTextLabels lives every label and tool tip, show its characters and
// never open the picture.
#include <QDir>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>

#include "common/ui/plain_text.h"
#include "common/ui/prompt.h"
#include "testing/markup_text.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

class HostilePlainText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        markup = test::make_markup_folder(dir.path());
        text = QStringLiteral("Datei:   ") + QDir(markup.folder).filePath(QStringLiteral("x.KVL"));
    }
    void TearDown() override
    {
        QToolTip::hideText();
    }

    QTemporaryDir dir;
    test::MarkupFolder markup;
    QString text;
};

} // namespace

TEST_F(HostilePlainText, MessagesAndQuestionsShowTheCharacters)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> prompt;
    } cases[] = {
        {"message", [](const QString& t) { PromptService::message(nullptr, t, QStringLiteral("T"), QMessageBox::Critical); }},
        {"question", [](const QString& t) { PromptService::ask(nullptr, t, QStringLiteral("T")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::OpenWatch watch(markup.picture);
        ASSERT_TRUE(watch.ok());
        auto shown = std::make_shared<test::ShowingResponder>();
        {
            ScopedResponder answers(shown);
            c.prompt(text);
        }
        ASSERT_EQ(shown->shown().size(), 1);
        EXPECT_EQ(shown->shown().first().text, text);
        EXPECT_TRUE(shown->shown().first().as_characters);
        EXPECT_FALSE(test::holds_green(shown->shown().first().picture));
        EXPECT_EQ(watch.opens(), 0);
    }
}

// Labels given the text before and after they are shown, a widget's tool tip and a tool tip of
// an item model, in a window made after the guard (as a program's windows are).
TEST_F(HostilePlainText, EveryLabelAndToolTipShowsTheCharactersWhileTheGuardLives)
{
    const PlainTextLabels guard;
    test::OpenWatch watch(markup.picture);
    ASSERT_TRUE(watch.ok());

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLabel(text);
    before->setWordWrap(true);
    layout->addWidget(before);
    auto* tipped = new QLabel(QStringLiteral("Hinweis"));
    tipped->setToolTip(text);
    layout->addWidget(tipped);
    QStandardItemModel model(1, 1);
    auto* item = new QStandardItem(QStringLiteral("Eintrag"));
    item->setToolTip(text);
    model.setItem(0, 0, item);
    auto* view = new QTableView;
    view->setModel(&model);
    layout->addWidget(view);
    window.show();
    ASSERT_TRUE(test::wait_until([&] { return window.isVisible(); }));
    auto* after = new QLabel(&window);
    after->setText(text);
    after->show();
    after->adjustSize();

    for (QLabel* label : {before, after}) {
        EXPECT_TRUE(test::shows_characters(label));
        EXPECT_FALSE(test::holds_green(label->grab().toImage()));
    }
    QLabel* tip = test::shown_tool_tip(tipped);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->text(), text);
    EXPECT_TRUE(test::shows_characters(tip));
    EXPECT_FALSE(test::holds_green(tip->grab().toImage()));
    QToolTip::hideText();

    tip = test::shown_tool_tip(view->viewport(), view->visualRect(model.index(0, 0)).center());
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->text(), text);
    EXPECT_TRUE(test::shows_characters(tip));
    EXPECT_FALSE(test::holds_green(tip->grab().toImage()));
    EXPECT_EQ(watch.opens(), 0);
}

// The button construction kit's window, offscreen: steps, base and key pictures, text, the
// temporary result and saving.
#include "common/ui/prompt.h"
#include "designer/core/pandrel_state.h"
#include "designer/properties/ui/button_kit_window.h"
#include "testing/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

QImage solid(QSize size, QColor c)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

class KitWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        st.Pfad_Bilder = dir.path();
        st.Pfad_Bilder_temp = dir.path();
        save(QStringLiteral("big.BMP"), solid(QSize(500, 120), Qt::gray));
        save(QStringLiteral("key.bmp"), solid(QSize(10, 10), Qt::blue));
        QApplication::clipboard()->clear();
        kit = std::make_unique<Design_Button_Baukasten>(st);
        kit->show();
        QApplication::setActiveWindow(kit.get());
    }
    void TearDown() override
    {
        kit.reset();
        QApplication::clipboard()->clear();
    }
    void save(const QString& name, const QImage& img) { ASSERT_TRUE(img.save(QDir(dir.path()).filePath(name), "BMP")); }
    // A click on a file of a list (1 base, 2 key picture).
    void click_file(int list, const QString& name)
    {
        QListWidget* files = kit->lists(list)->File();
        const auto found = files->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << qPrintable(name);
        files->setCurrentItem(found.first());
        Q_EMIT files->itemClicked(found.first());
        ASSERT_TRUE(test::wait_until([this] { return !kit->pictures_pending(); }, 30000));
    }
    int page() const { return kit->pages()->currentIndex(); }

    QTemporaryDir dir;
    PandrelState st;
    std::unique_ptr<Design_Button_Baukasten> kit;
};

} // namespace

TEST_F(KitWindow, StepsStayAtTheEndsAndTheBaseReachesPageThreeOnlyForward)
{
    EXPECT_EQ(kit->size(), Design_Button_Baukasten::fixed_size());
    kit->Preview_Step()->click();
    EXPECT_EQ(page(), 0);
    // Patterns without case: "big.BMP" and "key.bmp" both show in the base list.
    EXPECT_EQ(kit->lists(1)->File()->count(), 2);
    click_file(1, QStringLiteral("big.BMP"));
    EXPECT_EQ(kit->HScroll(4)->value(), 400); // a 500-pixel base starts at 400
    EXPECT_EQ(kit->VScroll(4)->value(), 120);
    EXPECT_FALSE(kit->Base_orig_Size()->isEnabled());
    EXPECT_EQ(kit->Orig_Pixel_Size()->text(), "500 x 120 Pixel");
    EXPECT_EQ(kit->Aktuell_Pixel_Size()->text(), "400 x 120 Pixel");
    // "ZURÜCK" and the jump to the start take nothing.
    kit->toStart_Step()->click();
    EXPECT_TRUE(kit->kit().Picture1.isNull());
    // Shift+Left narrows the base by one.
    QTest::keyClick(kit->ScaleBase_Pic(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(kit->HScroll(4)->value(), 399);
    EXPECT_EQ(kit->ScaleBase_Pic()->image().width(), 399);
    kit->NEXT_Step()->click();
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(kit->kit().Picture1.size(), QSize(399, 120));
    kit->toEnd_Step()->click();
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(kit->Picture2()->image().size(), QSize(399, 120));
    kit->NEXT_Step()->click();
    EXPECT_EQ(page(), 3);
}

TEST_F(KitWindow, LeavingPageOneWithoutAKeyFileClearsTheEditorCopy)
{
    st.Editor.Bedien_SelectPic = solid(QSize(8, 8), Qt::red);
    kit->Dummy_BedienPic()->click();
    EXPECT_EQ(kit->pictSource()->image().size(), QSize(8, 8));
    kit->NEXT_Step()->click();
    EXPECT_TRUE(kit->pictSource()->image().isNull());
    EXPECT_EQ(kit->Pix_TranspColor()->text(), "R:224 G:224 B:224");

    // A key picture from the list stays; a press in it picks the transparent colour.
    click_file(2, QStringLiteral("key.bmp"));
    kit->previous();
    kit->next();
    EXPECT_EQ(kit->pictSource()->image().size(), QSize(10, 10));
    QTest::mouseClick(kit->pictSource(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(kit->Pix_TranspColor()->text(), "R:0 G:0 B:255");
    // The hint blinks while "Transparents" is checked and a file is selected.
    kit->Transp_Descr_Label()->hide();
    kit->blink();
    EXPECT_TRUE(kit->Transp_Descr_Label()->isVisibleTo(kit.get()));
    kit->blink();
    EXPECT_FALSE(kit->Transp_Descr_Label()->isVisibleTo(kit.get()));
    kit->no_Trans_Pic()->click();
    kit->blink();
    EXPECT_FALSE(kit->Transp_Descr_Label()->isVisibleTo(kit.get()));
}

TEST_F(KitWindow, TextTemporaryResultAndSaving)
{
    click_file(1, QStringLiteral("key.bmp")); // a 10 x 10 base
    kit->toEnd_Step()->click();
    kit->Button_Text()->setFocus();
    QTest::keyClicks(kit->Button_Text(), QStringLiteral("A"));
    QTest::keyClick(kit->Button_Text(), Qt::Key_Return); // a line break, and page 4 stays
    QTest::keyClicks(kit->Button_Text(), QStringLiteral("B"));
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(kit->Button_Text()->toPlainText(), "A\nB");
    EXPECT_EQ(kit->kit().printed_lines().size(), 2);

    // The temporary result goes to the clipboard and serves as a base.
    EXPECT_TRUE(kit->Temp_SelectBase()->isHidden());
    kit->Temp_store()->click();
    EXPECT_FALSE(kit->Temp_SelectBase()->isHidden());
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(10, 10));
    kit->toStart_Step()->click();
    kit->Temp_SelectBase()->click();
    EXPECT_EQ(kit->ScaleBase_Pic()->image(), kit->kit().Temp_Pic);

    // Saving: a cancel writes nothing and says nothing; a saved file shows in the lists.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_file(QStringLiteral("Tastenbaukasten"), QString());
    script->expect_file(QStringLiteral("Tastenbaukasten"), QDir(dir.path()).filePath(QStringLiteral("neu.BMP")));
    {
        ScopedResponder guard(script);
        kit->File_store()->click();
        EXPECT_EQ(kit->lists(1)->File()->count(), 2);
        kit->File_store()->click();
    }
    EXPECT_EQ(QImage(QDir(dir.path()).filePath(QStringLiteral("neu.BMP"))).size(), QSize(10, 10));
    EXPECT_EQ(kit->lists(1)->File()->findItems(QStringLiteral("neu.BMP"), Qt::MatchExactly).size(), 1);
    EXPECT_EQ(kit->lists(2)->File()->findItems(QStringLiteral("neu.BMP"), Qt::MatchExactly).size(), 1);
    // A write that fails is reported.
    auto failing = std::make_shared<ScriptedResponder>();
    failing->expect_file(QStringLiteral("Tastenbaukasten"), QDir(dir.path()).filePath(QStringLiteral("nicht/da.BMP")));
    failing->expect_message(QStringLiteral("nicht gespeichert"));
    ScopedResponder guard(failing);
    kit->File_store()->click();
}

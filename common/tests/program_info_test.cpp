// The program-information box: what it shows and its credit animation.
#include "common/language.h"
#include "common/ui/program_info.h"
#include "common/vb_number.h"
#include "testing/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kvl;

// Two timers share the work: MarlindScroll moves the credit lines up, and Timer1 ends the show by
// putting the panel away. Both need a running event loop, which is why the test waits with
// wait_until instead of sleeping.
TEST(ProgramInfoGuard, ShowsTheProgramFileAndScrollsTheCreditsOnceThenPutsThemAway)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Mein Ordner")));
    // Capitals and a blank in the path make the lower-casing of the shown path visible.
    const QString exe = QDir(dir.path()).filePath(QStringLiteral("Mein Ordner/Pandrel"));
    ASSERT_TRUE(test::write_file_bytes(exe, "x"));
    {
        // Setting a file time needs an open file; the inner block closes it again before the
        // dialog reads the date. The fixed day gives "04.03.2021", day first and without the time.
        QFile f(exe);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(10, 0)), QFileDevice::FileModificationTime));
    }
    ProgramInfo info;
    info.caption = QStringLiteral(" Programm - Info");
    info.version = QStringLiteral("1.2.3");
    info.exe_path = exe;
    info.credit_lines = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    ProgramInfoDialog d(info, QIcon());
    EXPECT_EQ(d.version_label()->text(), QStringLiteral("1.2.3"));
    EXPECT_EQ(d.exe_date()->text(), QStringLiteral("04.03.2021"));
    EXPECT_EQ(d.exe_path()->text(), exe.toLower());
    // 3005 twips high: the credit panel lies below, out of sight.
    EXPECT_EQ(d.height(), twips_to_pixels(3005));
    EXPECT_GE(d.credit_panel()->y(), d.height());
    d.show();

    QTest::mouseDClick(d.top_picture(), Qt::LeftButton);
    // The double click brings the panel to the top edge at once; only the lines on it are
    // animated.
    EXPECT_EQ(d.credit_panel()->y(), 0);
    // Starting positions in twips. They are compared after conversion to pixels, since that is
    // what the widgets hold.
    const int tops[4] = {1215, 1440, 1665, 1920};
    ASSERT_EQ(d.credit_lines().size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.credit_lines()[i]->y(), twips_to_pixels(tops[i])) << i;
    // From 1215 down to 135 takes 108 ticks of 10 twips, about 1.6 seconds at 15 ms, well inside
    // the 10 seconds Timer1 allows.
    EXPECT_EQ(d.MarlindScroll()->interval(), 15);
    EXPECT_TRUE(d.MarlindScroll()->isActive());
    EXPECT_EQ(d.Timer1()->interval(), 10000);
    EXPECT_TRUE(d.Timer1()->isActive());
    EXPECT_TRUE(d.Timer1()->isSingleShot());

    // 10 twips a tick until the first line is at 140 or above (135), then it stays.
    int ticks = 0;
    QObject::connect(d.MarlindScroll(), &QTimer::timeout, &d, [&] { ++ticks; });
    // Rounding to pixels may make this true a tick before the line reaches 135.
    ASSERT_TRUE(test::wait_until([&] { return d.credit_lines()[0]->y() <= twips_to_pixels(140); }, 30000));
    const int at = ticks;
    // Five further ticks cover such a last step and would also expose a line that kept moving,
    // because the timer goes on ticking after the lines have stopped.
    ASSERT_TRUE(test::wait_until([&] { return ticks >= at + 5; }));
    // All four lines move by the same 1080 twips, 108 times 10, so their spacing is kept: the last
    // one ends at 1920 - 1080 = 840.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.credit_lines()[i]->y(), twips_to_pixels(tops[i] - 1080)) << i;

    // The end of the 10 seconds (brought forward) puts the panel back and stops the scroll.
    d.Timer1()->start(0);
    // A single-shot timer turns inactive when it fires, so this waits for the timeout to have been
    // handled.
    ASSERT_TRUE(test::wait_until([&] { return !d.Timer1()->isActive(); }));
    // 4500 is below the dialog's height of 3005 twips, so the panel is out of sight again.
    EXPECT_EQ(d.credit_panel()->y(), twips_to_pixels(4500));
    EXPECT_FALSE(d.MarlindScroll()->isActive());

    // Only ok closes it.
    QTest::keyClick(&d, Qt::Key_Escape);
    // A plain QDialog closes on Escape, so the dialog has to hold that key back itself.
    EXPECT_TRUE(d.isVisible());
    d.ok_button()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// Caption 25, "Version =" 104 and "ok" 60 follow the language file; a blank text keeps the design text.
TEST(ProgramInfoLanguage, NumberedTextsComeFromTheLanguageFile)
{
    // The map goes from text number to text; an empty map stands for running without a language
    // file.
    struct Case {
        QMap<int, QString> texts;
        QString title, version_caption, ok;
    };
    // The last case gives 104 as two blanks, which must count as blank even though the string is
    // not empty.
    const QList<Case> cases{
        {{}, QStringLiteral(" Programm - Info"), QStringLiteral("Version ="), QStringLiteral("ok")},
        {{{25, QStringLiteral("About")}, {104, QStringLiteral("Release:")}, {60, QStringLiteral("Close")}},
         QStringLiteral("About"), QStringLiteral("Release:"), QStringLiteral("Close")},
        {{{25, QStringLiteral("About")}, {104, QStringLiteral("  ")}, {60, QStringLiteral("Close")}},
         QStringLiteral("About"), QStringLiteral("Version ="), QStringLiteral("Close")},
    };
    test::ProgramFolder folder;
    ProgramInfo info;
    info.caption = QStringLiteral(" Programm - Info");
    for (const Case& c : cases) {
        if (!c.texts.isEmpty()) {
            ASSERT_TRUE(Sprachdatei_oeffnen(folder.write_language_file(c.texts)));
        }
        // The texts are fetched during construction, so the language file may be closed before the
        // checks.
        ProgramInfoDialog d(info, QIcon());
        Sprachdatei_schliessen();
        EXPECT_EQ(d.windowTitle(), c.title);
        // The version caption is looked for among the texts of all labels, so the check does not
        // depend on which label holds it.
        QStringList labels;
        for (QLabel* l : d.findChildren<QLabel*>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(c.version_caption)) << labels.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(d.ok_button()->text(), c.ok);
    }
}

TEST(BannerPicture, ReadsThePictureDrawnBeforehandAndDrawsItselfWhenThatIsUnfit)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("banner.pic"));
    // Both sides are brought to the same format, because images of different formats can compare
    // unequal even with equal pixels. Reading back with the text "x" instead of "Kavelo" makes
    // sure a freshly drawn banner could not pass for the stored one.
    const QImage drawn = banner_pixmap(120, 40, QStringLiteral("Kavelo")).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(write_banner_picture(file, QPixmap::fromImage(drawn)));
    // Read back pixel for pixel.
    EXPECT_EQ(banner_picture(file, 120, 40, QStringLiteral("x")).toImage().convertToFormat(QImage::Format_RGB32), drawn);

    // A plain white picture of the right size tells a read picture from a drawn one.
    QImage white(120, 40, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(write_banner_picture(file, QPixmap::fromImage(white)));
    EXPECT_EQ(banner_picture(file, 120, 40, QStringLiteral("Kavelo")).toImage().pixel(60, 20), qRgb(255, 255, 255));
    // The valid white file is the base for the damaged ones below.
    const QByteArray whole = test::read_file_bytes(file);

    // Every entry spoils one thing: the width asked for is 121 while the file holds 120, the last
    // byte is missing, the first three bytes are overwritten, or there is nothing at all.
    const struct {
        const char* what;
        QByteArray bytes;
        int w, h;
    } unfit[] = {
        {"another size", whole, 121, 40},
        {"cut short", whole.left(whole.size() - 1), 120, 40},
        {"another header", QByteArray(whole).replace(0, 3, "XYZ"), 120, 40},
        {"empty", QByteArray(), 120, 40},
    };
    for (const auto& c : unfit) {
        ASSERT_TRUE(test::write_file_bytes(file, c.bytes)) << c.what;
        const QImage shown = banner_picture(file, c.w, c.h, QStringLiteral("Kavelo")).toImage();
        // The replacement has the size asked for, not the one stored in the file, so the first
        // case must give 121 x 40.
        EXPECT_EQ(shown.size(), QSize(c.w, c.h)) << c.what;
        EXPECT_NE(shown.pixel(2, 2), qRgb(255, 255, 255)) << c.what << ": drawn, with its blue ground";
    }
    // A missing file is handled like an unfit one: the banner is drawn.
    EXPECT_NE(banner_picture(QDir(dir.path()).filePath(QStringLiteral("none.pic")), 120, 40, QStringLiteral("K")).toImage().pixel(2, 2),
              qRgb(255, 255, 255));
}

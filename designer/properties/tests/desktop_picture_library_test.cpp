// The program folder ships a picture library: the picture search starts with pictures to pick.
#include "designer/core/pandrel_state.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "testing/test_support.h"

#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <gtest/gtest.h>

using namespace kvl;

TEST(DesktopPictureLibrary, TheShippedLibraryHoldsButtonsSlidersAndBackgrounds)
{
    const QDir library(QDir(test::program_dir()).filePath(QStringLiteral("Grafik")));
    const QStringList files = library.entryList({"*.bmp", "*.jpg"}, QDir::Files, QDir::Name);
    // The pattern is anchored at the start, so a name with the prefix further in does not count.
    for (const QString& prefix : {"Taste_", "Regler_", "Hintergrund_"})
        EXPECT_GE(files.filter(QRegularExpression(QLatin1Char('^') + prefix)).size(), 3) << prefix.toStdString();
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        QImageReader reader(library.filePath(f));
        // Asks the reader for the size without reading the whole image; a file it cannot recognise
        // gives an invalid size.
        const QSize size = reader.size();
        EXPECT_TRUE(size.isValid());
        if (f.startsWith(QLatin1String("Hintergrund_")))
            EXPECT_EQ(size, QSize(800, 600));
        // A button picture comes in both states, of one size.
        if (f.startsWith(QLatin1String("Taste_")) && f.endsWith(QLatin1String("_aus.bmp"))) {
            const QString on = QString(f).replace(QLatin1String("_aus.bmp"), QLatin1String("_an.bmp"));
            // Fatal on purpose: without the partner file the size comparison below would say
            // nothing useful.
            ASSERT_TRUE(files.contains(on));
            EXPECT_EQ(QImageReader(library.filePath(on)).size(), size);
        }
    }

    PandrelState st;
    st.App_Pfad = test::program_dir();
    st.Pfad_Bilder = library.path();
    st.Pfad_Bilder_temp = library.filePath(QStringLiteral("temp"));
    Design_Picture_Search_Select d(st);
    d.show();
    // The label has to show the count of the *.bmp and *.jpg files listed above.
    EXPECT_EQ(d.VorschauLabel()->text(), QString::number(files.size()));
    EXPECT_TRUE(d.PicFrame(1)->isVisible());
    // The thumbnail frame is there at once, but its picture arrives later, so the pixmap is
    // checked after the wait.
    ASSERT_TRUE(test::wait_until([&d] { return d.pictures_pending() == 0; }, 30000));
    EXPECT_FALSE(d.PicImage(1)->pixmap().isNull());
}

// The print management's header box shows its whole text at the window's size.
#include "designer/core/pandrel_state.h"
#include "designer/export/ui/print_management.h"
#include "export_fixture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QStyle>
#include <QTemporaryDir>

namespace kvl::test {

TEST(DesktopPrintHeader, TheHeaderBoxIsWideEnoughForItsText)
{
    PanelProjectOnDisk disk;
    disk.project.Name = QStringLiteral("Demo");
    disk.write_project();
    disk.page(QStringLiteral("PA"), 800, 600, QStringLiteral("Seite"));
    QTemporaryDir ini;
    PandrelState st;
    st.Pfad_Projekt = disk.folder;
    st.INI_Datei = ini.filePath(QStringLiteral("KVL_Studio.INI"));
    st.PROJEKT_Name = QStringLiteral("Demo");
    st.PROJEKT_Daten = disk.project;
    ASSERT_TRUE(st.Dateien.open(disk.folder));

    Design_Print_Management w(st);
    w.show();
    QLineEdit* header = w.Print_HeaderText();
    ASSERT_EQ(header->text(), QStringLiteral("KAVELO Ravipad Design"));
    for (const int width : {0, 675, 1024}) { // the smallest the layout allows, the stored default, wider
        SCOPED_TRACE(width);
        w.resize(width, w.height());
        QCoreApplication::processEvents();
        // The text's width plus the box's frame and margins.
        const int needed = header->fontMetrics().horizontalAdvance(header->text()) + 2 * 2 +
                           2 * header->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        EXPECT_GE(header->width(), needed);
    }
}

} // namespace kvl::test

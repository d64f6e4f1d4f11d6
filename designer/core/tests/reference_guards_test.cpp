// The studio project read as the designer's reference project.
#include "designer/core/panel_project.h"
#include "studio/core/project_file.h"
#include "testing/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

// A reference project another writer left with systems marked: its systems come in unmarked.
TEST(ReferenceGuards, SystemsMarkedByAnotherWriterComeInUnmarked)
{
    // The file is put together by hand, a header followed by two system records, so that it can
    // carry marks the reader has to remove.
    QTemporaryDir dir;
    PROJEKT_Kopfsatz header;
    header.Name = QStringLiteral("Fremd");
    header.Kennung = QStringLiteral("KVL_");
    QByteArray bytes = header.write();
    for (const qint16 dev : {12, 13}) {
        SYS_Datensatz s;
        s.DevNr = dev;
        s.Name = QStringLiteral("Raum %1").arg(dev);
        s.Markiert = 1;
        // Shows that the mark survives writing and reading a single record. A 0 in the loaded
        // project therefore comes from the reference reader and not from the record format.
        ASSERT_EQ(SYS_Datensatz::read(s.write()).Markiert, 1);
        bytes += s.write();
    }
    const QString path = dir.filePath(QStringLiteral("Fremd.KVL"));
    ASSERT_TRUE(test::write_file_bytes(path, bytes));
    const StudioReference ref = read_studio_reference(path);
    ASSERT_EQ(ref.status, StudioReference::Status::Loaded);
    EXPECT_EQ(ref.name, QStringLiteral("Fremd"));
    ASSERT_EQ(ref.systems.size(), 3u);
    // Entry 0 is not one of the records written here, so the check starts at 1, where 11 + k gives
    // 12 and then 13.
    for (size_t k = 1; k < ref.systems.size(); ++k) {
        EXPECT_EQ(ref.systems[k].DevNr, qint16(11 + k)) << k;
        EXPECT_EQ(ref.systems[k].Markiert, 0) << k;
    }
}

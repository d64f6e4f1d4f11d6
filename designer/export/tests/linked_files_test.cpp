// A received panel folder can carry links to files elsewhere (x.bmp -> ~/.ssh/id_rsa): the
// exports copy only the folder's regular files and name the links in their message.
#include "common/ui/prompt.h"
#include "designer/core/pandrel_state.h"
#include "designer/export/html_export.h"
#include "designer/export/ui/html_export_window.h"
#include "designer/export/ui/scaled_copy_window.h"
#include "export_fixture.h"
#include "testing/test_support.h"

#include <QDirIterator>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace kvl::test {
namespace {

const QString kLinked = QStringLiteral("nicht übertragen (symbolische Verweise): ");

class HostileExportLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk.project.Name = QStringLiteral("Demo");
        disk.project.StartPage = 1;
        disk.write_project();
        const qint32 page = disk.page(QStringLiteral("PA"), 800, 600, QStringLiteral("Start"));
        disk.button(page, 150, 150, 975, 810);
        write_bmp(disk.file(QStringLiteral("P_1.BMP")), 80, 60);
        st.App_Pfad = program.path();
        st.INI_Datei = program.filePath(QStringLiteral("KVL_Studio.INI"));
        applet = program.filePath(QStringLiteral("RVP_Java"));
        ASSERT_TRUE(QDir().mkpath(applet));
        ASSERT_TRUE(write_file_bytes(path_join(applet, QStringLiteral("RVPClass.jar")), "jar"));
        // What lies outside: a picture and a file of marker bytes the size of a record file.
        write_bmp(outside.filePath(QStringLiteral("secret.bmp")), 40, 30, QColor(0x12, 0x34, 0x56));
        ASSERT_TRUE(write_file_bytes(outside.filePath(QStringLiteral("secret.dat")), QByteArray(4 * TASTE_Typ::kSize, 'S')));
        before = folder_state(outside.path());
    }
    void link(const QString& outside_name, const QString& as) const
    {
        ASSERT_TRUE(QFile::link(outside.filePath(outside_name), as)) << as.toStdString();
    }
    // No file below `folder` holds the outside bytes or is a link.
    void expect_nothing_from_outside(const QString& folder) const
    {
        const QByteArray secret_bmp = read_file_bytes(outside.filePath(QStringLiteral("secret.bmp")));
        for (QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QFileInfo f(it.next());
            EXPECT_FALSE(f.isSymLink()) << f.filePath().toStdString();
            const QByteArray bytes = read_file_bytes(f.filePath());
            EXPECT_FALSE(bytes.contains(QByteArray(16, 'S'))) << f.filePath().toStdString();
            EXPECT_NE(bytes, secret_bmp) << f.filePath().toStdString();
            const QImage picture(f.filePath());
            EXPECT_FALSE(!picture.isNull() && picture.pixelColor(0, 0) == QColor(0x12, 0x34, 0x56)) << f.filePath().toStdString();
        }
        EXPECT_EQ(folder_state(outside.path()), before);
    }

    PanelProjectOnDisk disk;
    QTemporaryDir program;
    QTemporaryDir outside;
    QString applet;
    PandrelState st;
    QMap<QString, QByteArray> before;
};

// The HTML export: a linked picture of the project and a linked applet file are left out and
// named in the message that follows an otherwise complete export.
TEST_F(HostileExportLinks, HtmlExportCopiesNoLinkedPictureOrAppletFile)
{
    link(QStringLiteral("secret.bmp"), disk.file(QStringLiteral("B_0_9.BMP")));
    link(QStringLiteral("secret.dat"), path_join(applet, QStringLiteral("stolen.jar")));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(kLinked + QStringLiteral("B_0_9.BMP, stolen.jar"));
    ScopedResponder responder(script);
    RVPtoJava_Mainform w(st, nullptr);
    w.RVPtoJava_SourcePath = disk.folder;
    w.RVPtoJava_Initial();
    QSignalSpy done(&w, &RVPtoJava_Mainform::export_finished);
    w.convert_butt()->click();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_TRUE(w.FTP_Transfer()->isEnabled()); // everything else was exported
    const QString out = w.RVPtoJava_DestPath;
    EXPECT_TRUE(QFileInfo::exists(path_join(out, QStringLiteral("P1.png"))));
    EXPECT_TRUE(QFileInfo::exists(path_join(out, QStringLiteral("RVPClass.jar"))));
    EXPECT_FALSE(QFileInfo::exists(path_join(out, QStringLiteral("B09.png"))));
    EXPECT_FALSE(QFileInfo::exists(path_join(out, QStringLiteral("stolen.jar"))));
    expect_nothing_from_outside(out);
}

// The scaled copy: a linked picture and a linked element file are left out and named with the
// success message.
TEST_F(HostileExportLinks, ScaledCopyCopiesNoLinkedPictureOrRecordFile)
{
    link(QStringLiteral("secret.bmp"), disk.file(QStringLiteral("L_2.bmp")));
    disk.files.close();
    ASSERT_TRUE(QFile::remove(disk.file(PanelFiles::kButtonFile)));
    link(QStringLiteral("secret.dat"), disk.file(PanelFiles::kButtonFile));
    QTemporaryDir target;
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_folder({}, target.filePath(QStringLiteral("Panels")))
        .expect_message(QStringLiteral("Export erfolgreich abgeschlossen !\r\n\r\n") + kLinked +
                        QStringLiteral("RVP_BUTTON.DAT, L_2.bmp"));
    ScopedResponder responder(script);
    RVPExport_Mainform w(st);
    w.RVPExport_SourcePath = disk.folder;
    w.RVPExport_Initial();
    w.DestPath_select()->click();
    QSignalSpy done(&w, &RVPExport_Mainform::copy_finished);
    w.convert_butt()->click();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    const QString copy = target.filePath(QStringLiteral("Panels -RVP-"));
    EXPECT_TRUE(QFileInfo::exists(path_join(copy, QStringLiteral("P_1.BMP"))));
    EXPECT_FALSE(QFileInfo::exists(path_join(copy, QStringLiteral("L_2.bmp"))));
    EXPECT_EQ(read_file_bytes(path_join(copy, PanelFiles::kButtonFile)), QByteArray());
    expect_nothing_from_outside(copy);
}

// An applet file that became a link after the folder was listed is refused at its open.
TEST_F(HostileExportLinks, AppletFileLinkedAfterTheListingIsNotCopied)
{
    ASSERT_TRUE(write_file_bytes(path_join(applet, QStringLiteral("zlater.jar")), "own"));
    HtmlExportSettings s;
    s.source = disk.folder;
    s.destination = disk.folder;
    s.applet_folder = applet;
    HtmlExportRun run;
    // The copy names each file once it is open: RVPClass.jar comes before zlater.jar (names sorted without case).
    QObject::connect(&run, &ExportRun::file_started, [&](const QString& name) {
        if (name != QLatin1String("RVPClass.jar"))
            return;
        const QString later = path_join(applet, QStringLiteral("zlater.jar"));
        ASSERT_TRUE(QFile::remove(later));
        link(QStringLiteral("secret.dat"), later);
    });
    run.start(s);
    run.run_to_end();
    ASSERT_TRUE(run.complete()) << run.failure_detail().toStdString();
    EXPECT_EQ(run.skipped().links, QStringList{QStringLiteral("zlater.jar")});
    const QString out = path_join(disk.folder, QStringLiteral("HTTP"));
    EXPECT_FALSE(QFileInfo::exists(path_join(out, QStringLiteral("zlater.jar"))));
    expect_nothing_from_outside(out);
}

} // namespace
} // namespace kvl::test

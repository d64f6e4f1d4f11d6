// The HTML export of a fixture project: golden start page and page files, pictures, the
// overwrite rule and the failures it names.
#include "designer/export/html_export.h"
#include "designer/export/scaled_copy.h"
#include "export_fixture.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QTemporaryDir>

namespace kvl::test {
namespace {

// The macro is a string literal that the compiler joins to "/golden/", so the expected files are
// read from the test data folder whatever the working directory is.
QString golden(const QString& name)
{
    return QStringLiteral(KVL_TEST_DATA_DIR "/golden/") + name;
}

// Pages 1 (standard, with picture), 2 (deleted) and 3 (popup); two buttons, one with an escaped
// command and pictures, one without; a slider on the popup.
class HtmlExportFixture : public ::testing::Test {
protected:
    // Lays out a complete project and applet folder before each test. Records are numbered in the
    // order they are added, so the pages become 1, 2 and 3 and the export names their files
    // PA1.xml and PP3.xml. Adding a page or button earlier in this sequence shifts those numbers
    // and breaks the golden files.
    void SetUp() override
    {
        auto& p = disk.project;
        // The slash and the non-ASCII letter also reach index.htm, since settings() passes this
        // name on as the index name.
        p.Name = QStringLiteral("Demo/Panel \u00e4");
        p.DevNr = 128;
        p.ServerIP = QStringLiteral("192.168.1.10");
        p.ServerPort = 8010;
        p.StartPage = 0;
        p.StartCommand = QStringLiteral("SEND \"Start\" <1>~");
        disk.write_project();
        const qint32 start = disk.page(QStringLiteral("PA"), 800, 600, QStringLiteral("Start & Ziel"), 150, 300);
        const qint32 gone = disk.page(QStringLiteral("PA"), 800, 600, QStringLiteral("Weg"));
        const qint32 popup = disk.page(QStringLiteral("PP"), 300, 200, QStringLiteral("Popup"), 1510, 1510);
        // Read, change and write back the whole record, so the fields that page() filled in are
        // kept. The dereference relies on the record existing, which the call above has just
        // ensured.
        auto page = *disk.files.read_page(gone);
        page.Deleted = 1;
        ASSERT_TRUE(disk.files.write_page(page));
        auto pp = *disk.files.read_page(popup);
        pp.Bound = 1;
        pp.PopupTime = 30;
        pp.Display = -1;
        ASSERT_TRUE(disk.files.write_page(pp));
        const qint32 b1 = disk.button(start, 1510, 1500, 975, 810);
        auto t = *disk.files.read_button(b1);
        // Quotes, angle brackets and an ampersand all have a meaning in XML, so the golden PA1.xml
        // pins down how each is escaped inside an attribute.
        t.Command[0] = QStringLiteral("SEND \"A\"<1>&~");
        t.Command[1] = QStringLiteral("PAGE=3~");
        t.Interlock = QStringLiteral("1;2;");
        t.Mode = 2;
        ASSERT_TRUE(disk.files.write_button(t));
        disk.button(start, 3000, 3000, 975, 810);
        const qint32 s = disk.slider(popup, true, 150, 150, 720, 3450);
        auto r = *disk.files.read_slider(s);
        // Slots 0 and 25 are filled and the ones between are left as slider() made them, so the
        // golden file also shows how a gap in the commands is exported.
        r.Commands[0] = QStringLiteral("LEVEL=0~");
        r.Commands[25] = QStringLiteral("LEVEL=25~");
        r.Value = 7;
        r.JumpLock = 1;
        ASSERT_TRUE(disk.files.write_slider(r));
        // Both sides are odd so that halving them leaves a fraction and the rounding of the scaled
        // size shows.
        write_bmp(disk.file(QStringLiteral("P_1.BMP")), 101, 75);
        write_bmp(disk.file(QStringLiteral("B_0_1.BMP")), 65, 54, Qt::green);
        write_bmp(disk.file(QStringLiteral("B_1_1.BMP")), 65, 54, Qt::blue);
        write_bmp(disk.file(QStringLiteral("L_0_1.BMP")), 48, 230, Qt::yellow);
        // This name does not follow the P_, B_ or L_ pattern of the element pictures, so the
        // export has no other name to give it.
        write_bmp(disk.file(QStringLiteral("logo.bmp")), 10, 10);
        applet = dir.filePath(QStringLiteral("RVP_Java"));
        QDir().mkpath(applet);
        ASSERT_TRUE(write_file_atomic(applet + QStringLiteral("/RVPClass.jar"), "jar"));
    }

    // Creates the destination "web" but not the HTTP folder below it, which the export adds itself
    // unless sub_dir is off. Tests that need HTTP beforehand, to plant files in it, make it
    // themselves.
    HtmlExportSettings settings(double ratio = 0.5)
    {
        HtmlExportSettings s;
        s.source = disk.folder;
        s.destination = dir.filePath(QStringLiteral("web"));
        QDir().mkpath(s.destination);
        s.ratio_h = s.ratio_v = ratio;
        s.index.name = disk.project.Name;
        s.index.number = QStringLiteral("128");
        s.index.address = QStringLiteral("192.168.1.10");
        s.index.port = QStringLiteral("8010");
        s.applet_folder = applet;
        return s;
    }

    QTemporaryDir dir;
    PanelProjectOnDisk disk;
    QString applet;
};

TEST_F(HtmlExportFixture, WritesTheGoldenFiles)
{
    HtmlExportRun run;
    // start() takes the settings and run_to_end() carries the work through; the results are read
    // after that.
    run.start(settings());
    run.run_to_end();
    ASSERT_EQ(run.failure(), HtmlExportRun::Failure::None);
    EXPECT_TRUE(run.complete());
    const QString out = dir.filePath(QStringLiteral("web/HTTP"));
    EXPECT_EQ(QDir::cleanPath(run.destination()), out);
    // Names a folder to receive the fresh output. The files are written before the comparison
    // below, so when it is the golden folder itself the comparison reads back what was just
    // written and proves nothing in that run.
    const QString regenerate = qEnvironmentVariable("KVL_REGENERATE_GOLDEN");
    for (const char* name : {"index.htm", "PA1.xml", "PP3.xml"}) {
        const QString n = QString::fromLatin1(name);
        if (!regenerate.isEmpty())
            ASSERT_TRUE(write_file_atomic(path_join(regenerate, n), read_bytes(path_join(out, n))));
        // Compares raw bytes, so a change in line ends, encoding or attribute order fails as well
        // as a change in content.
        EXPECT_EQ(read_bytes(path_join(out, n)), read_bytes(golden(n))) << name;
    }
    // The deleted page gets no file, and its number is not reused: the popup behind it stays PP3.
    EXPECT_FALSE(QFileInfo::exists(path_join(out, QStringLiteral("PA2.xml"))));
    EXPECT_EQ(read_bytes(path_join(out, QStringLiteral("RVPClass.jar"))), QByteArray("jar"));
    expect_pages_well_formed(out);
    // Pictures: scaled PNGs under their export names; other names keep theirs.
    QImageReader p1(path_join(out, QStringLiteral("P1.png")));
    EXPECT_EQ(p1.format(), QByteArray("png"));
    // Half of 101 x 75 is 50.5 x 37.5. The expected 50 x 38 is what rounding a half to the even
    // neighbour gives; rounding halves up would give 51 x 38.
    EXPECT_EQ(p1.size(), QSize(50, 38));
    EXPECT_TRUE(QFileInfo::exists(path_join(out, QStringLiteral("B0_1.png"))));
    EXPECT_TRUE(QFileInfo::exists(path_join(out, QStringLiteral("logo.bmp"))));
    // A second run does not append HTTP again.
    HtmlExportSettings again = settings();
    // This destination already ends in HTTP. The same run object is started again, so the second
    // start must not carry over results of the first.
    again.destination = run.destination();
    run.start(again);
    run.run_to_end();
    EXPECT_TRUE(run.complete());
    EXPECT_FALSE(QFileInfo::exists(path_join(out, QStringLiteral("HTTP"))));
}

TEST_F(HtmlExportFixture, OverwriteOffKeepsExistingFiles)
{
    const QString out = dir.filePath(QStringLiteral("web/HTTP"));
    QDir().mkpath(out);
    // The picture is planted as P1.PNG while the export's own spelling is P1.png, so this covers a
    // file that exists under a name differing in case.
    for (const char* name : {"index.htm", "PA1.xml", "P1.PNG"})
        ASSERT_TRUE(write_file_atomic(path_join(out, QString::fromLatin1(name)), "old"));
    HtmlExportSettings s = settings();
    s.overwrite = false;
    HtmlExportRun run;
    run.start(s);
    run.run_to_end();
    EXPECT_TRUE(run.complete());
    // The picture stays, under the name the page files refer to.
    for (const char* name : {"index.htm", "PA1.xml", "P1.png"})
        EXPECT_EQ(read_bytes(path_join(out, QString::fromLatin1(name))), QByteArray("old")) << name;
    // Looks through the folder listing instead of asking whether the file exists, because on a
    // file system that ignores case P1.PNG would be found even after the rename.
    EXPECT_FALSE(QDir(out).entryList().contains(QStringLiteral("P1.PNG")));
    // A page file that was not there before is still written in full; the setting protects
    // existing files and does not stop the export.
    EXPECT_EQ(read_bytes(path_join(out, QStringLiteral("PP3.xml"))), read_bytes(golden(QStringLiteral("PP3.xml"))));
}

TEST_F(HtmlExportFixture, FailuresAreNamedAndLeaveTheExportIncomplete)
{
    // A picture that is no picture, and a page file that cannot be written (a folder of its name).
    ASSERT_TRUE(write_file_atomic(disk.file(QStringLiteral("B_1_2.BMP")), "not a bitmap"));
    const QString out = dir.filePath(QStringLiteral("web/HTTP"));
    // A folder in the place of the file makes the write fail whatever rights the test runs with,
    // which removing write permission would not do for an administrator.
    QDir().mkpath(path_join(out, QStringLiteral("PP3.xml")));
    HtmlExportRun run;
    run.start(settings());
    run.run_to_end();
    // A refused picture or an unwritten page does not end the run, so failure() stays None. Such
    // faults show in picture_result(), in the two lists and in complete().
    EXPECT_EQ(run.failure(), HtmlExportRun::Failure::None);
    EXPECT_EQ(run.picture_result(), 2);
    ASSERT_EQ(run.refused_pictures().size(), 1);
    EXPECT_TRUE(run.refused_pictures()[0].startsWith(QStringLiteral("B_1_2.BMP")));
    ASSERT_EQ(run.unwritten_pages().size(), 1);
    EXPECT_TRUE(run.unwritten_pages()[0].contains(QStringLiteral("PP3.xml")));
    EXPECT_FALSE(run.complete());
    // The other files are still written.
    EXPECT_TRUE(QFileInfo::exists(path_join(out, QStringLiteral("PA1.xml"))));
    EXPECT_TRUE(QFileInfo::exists(path_join(out, QStringLiteral("index.htm"))));
}

TEST_F(HtmlExportFixture, MissingAppletFolderAndUncreatableDestinationEndTheRun)
{
    HtmlExportSettings s = settings();
    s.applet_folder = dir.filePath(QStringLiteral("none"));
    HtmlExportRun run;
    run.start(s);
    run.run_to_end();
    EXPECT_EQ(run.failure(), HtmlExportRun::Failure::AppletFiles);
    EXPECT_FALSE(run.complete());

    // Fresh settings bring back the valid applet folder, so the destination is the one thing wrong
    // in the second run.
    s = settings();
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    ASSERT_TRUE(write_file_atomic(blocker, "x"));
    s.destination = QDir(blocker).filePath(QStringLiteral("deeper")); // a file stands in the way
    run.start(s);
    run.run_to_end();
    EXPECT_EQ(run.failure(), HtmlExportRun::Failure::Destination);
    // The message names the level it could not make.
    EXPECT_TRUE(run.failure_detail().startsWith(QDir::toNativeSeparators(blocker) + QStringLiteral(": ")))
        << run.failure_detail().toStdString();
    EXPECT_TRUE(run.failure_detail().contains(QStringLiteral("kann nicht angelegt werden"))) << run.failure_detail().toStdString();
}

TEST_F(HtmlExportFixture, PictureInPlaceCountsAsConverted)
{
    // Sub-folder off, destination = project folder: logo.bmp would be its own target.
    HtmlExportSettings s = settings(1.0);
    s.destination = disk.folder;
    s.sub_dir = false;
    const QByteArray logo = read_bytes(disk.file(QStringLiteral("logo.bmp")));
    HtmlExportRun run;
    run.start(s);
    run.run_to_end();
    EXPECT_TRUE(run.complete());
    EXPECT_EQ(read_bytes(disk.file(QStringLiteral("logo.bmp"))), logo);
    EXPECT_TRUE(QFileInfo::exists(disk.file(QStringLiteral("P1.png"))));
    // Unscaled at ratio 1.
    EXPECT_EQ(QImageReader(disk.file(QStringLiteral("P1.png"))).size(), QSize(101, 75));
}

// The value of `attribute`="..." after each occurrence of `after` in text.
QStringList quoted_after(const QString& text, const QString& after)
{
    QStringList out;
    // The search text ends with the opening quote, so the value runs from there to the next quote.
    // In src="powered.gif" the search text is 5 long, the closing quote is at 16, and mid(5, 11)
    // gives powered.gif.
    for (qsizetype at = text.indexOf(after); at >= 0; at = text.indexOf(after, at + 1)) {
        const qsizetype open = at + after.size();
        out << text.mid(open, text.indexOf(QLatin1Char('"'), open) - open);
    }
    return out;
}

TEST_F(HtmlExportFixture, EveryReferencedNameIsWrittenAsItIsSpelledInTheFormatItNames)
{
    // Makes page 1 the start page, so that index.htm refers to PA1.xml and the check below has a
    // page name to find.
    disk.project.StartPage = 1;
    disk.write_project();
    // index.htm shows this picture, so it must be in the applet folder for the reference to lead
    // to a written file.
    ASSERT_TRUE(write_file_atomic(applet + QStringLiteral("/powered.gif"), "GIF89a"));
    const QString out = dir.filePath(QStringLiteral("web/HTTP"));
    QDir().mkpath(out);
    // An earlier export that spelled the name in upper case.
    write_bmp(path_join(out, QStringLiteral("B0_1.PNG")), 3, 3);
    HtmlExportRun run;
    run.start(settings());
    run.run_to_end();
    ASSERT_TRUE(run.complete());

    QStringList referenced;
    // Besides checking the XML, the helper collects the names the page files refer to; those from
    // index.htm are added below.
    expect_pages_well_formed(out, &referenced);
    EXPECT_TRUE(referenced.contains(QStringLiteral("P1.png")));
    EXPECT_TRUE(referenced.contains(QStringLiteral("B0_1.png")));
    EXPECT_TRUE(referenced.contains(QStringLiteral("L0_1.png")));
    const QString index = QString::fromLatin1(read_bytes(path_join(out, QStringLiteral("index.htm"))));
    referenced += quoted_after(index, QStringLiteral("src=\""));
    referenced += quoted_after(index, QStringLiteral("archive=\""));
    referenced += quoted_after(index, QStringLiteral("name=\"KVL_StartPage\" value=\""));
    EXPECT_TRUE(referenced.contains(QStringLiteral("PA1.xml")));
    EXPECT_TRUE(referenced.contains(QStringLiteral("powered.gif")));
    const QStringList written = QDir(out).entryList(QDir::Files);
    for (const QString& name : referenced)
        EXPECT_TRUE(written.contains(name)) << name.toStdString(); // byte for byte, case included
    // The earlier spelling has to go. Left in place it would be a stale second picture, or, where
    // case is ignored, the new picture under a name the pages do not use.
    EXPECT_FALSE(written.contains(QStringLiteral("B0_1.PNG")));

    int pictures = 0;
    for (const QString& name : written) {
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix != QLatin1String("png") && suffix != QLatin1String("bmp"))
            continue;
        ++pictures;
        EXPECT_TRUE(header_matches_extension(path_join(out, name))) << name.toStdString();
    }
    EXPECT_EQ(pictures, 5); // P1, B0_1, B1_1, L0_1 and logo.bmp
}

// Adds nothing to the fixture; the separate suite name lets these tests be selected on their own.
class XmlPageFaults : public HtmlExportFixture { };

TEST_F(XmlPageFaults, ControlCharactersKeepThePageWellFormedAndTheEncodingIsDeclared)
{
    // Record 1 is the first button SetUp adds, the one on the start page, so its parameters come
    // first in PA1.xml.
    auto t = *disk.files.read_button(1);
    t.Command[0] = QStringLiteral("A\u0001B\tC\u00c4") + QChar(0) + QStringLiteral("D\u001f~");
    t.Interlock = QStringLiteral("1;\u0002");
    ASSERT_TRUE(disk.files.write_button(t));
    HtmlExportRun run;
    run.start(settings());
    run.run_to_end();
    ASSERT_TRUE(run.complete());
    const QString out = dir.filePath(QStringLiteral("web/HTTP"));
    expect_pages_well_formed(out);
    const QByteArray page = read_bytes(path_join(out, QStringLiteral("PA1.xml")));
    EXPECT_TRUE(page.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>\r\n"));
    // The literal is split after \xc4 because a hex escape takes in every hex digit that follows,
    // and D is one. The tab has to be written as &#9;, since a parser turns a plain tab in an
    // attribute into a space.
    EXPECT_TRUE(page.contains("value=\"AB&#9;C\xc4" "D~\"")) << page.constData(); // ANSI text, tab kept, the rest dropped
    QXmlStreamReader xml(page);
    QMap<QString, QString> params; // of the first button
    // atEnd() also becomes true after a parse error, so the loop ends on a malformed page and
    // hasError() below reports it.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("param"))
            continue;
        const QString name = xml.attributes().value(QLatin1String("name")).toString();
        // Both buttons use the same parameter names. Keeping the first value seen stops the second
        // button from overwriting the one under test.
        if (!params.contains(name))
            params.insert(name, xml.attributes().value(QLatin1String("value")).toString());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(params.value(QStringLiteral("command_0")), QStringLiteral("AB\tC\u00c4D~"));
    EXPECT_EQ(params.value(QStringLiteral("lockings")), QStringLiteral("1;"));
}

} // namespace
} // namespace kvl::test

namespace kvl::test {
namespace {

using kvl::test::folder_state;

// A received project folder can hold links where the export writes: its HTTP folder, or
// files named like the export's own. Nothing outside the folder may change.
class HostileExport : public HtmlExportFixture {
protected:
    // The base class builds the project first. The snapshot is taken last, once both outside files
    // exist, so that any later difference comes from the export.
    void SetUp() override
    {
        HtmlExportFixture::SetUp();
        ASSERT_TRUE(write_file_atomic(outside.filePath(QStringLiteral("index.htm")), "their start page"));
        ASSERT_TRUE(write_file_atomic(outside.filePath(QStringLiteral("victim.txt")), "victim"));
        before = folder_state(outside.path());
    }
    QTemporaryDir outside;
    QMap<QString, QByteArray> before;
};

TEST_F(HostileExport, ADestinationThatIsALinkIsRefusedNamingWhereItLeads)
{
    // settings() has to run before the link is made, because it creates the folder the link is
    // placed in.
    HtmlExportSettings s = settings();
    ASSERT_TRUE(QFile::link(outside.path(), path_join(s.destination, QStringLiteral("HTTP"))));
    HtmlExportRun run;
    run.start(s);
    run.run_to_end();
    EXPECT_EQ(run.failure(), HtmlExportRun::Failure::DestinationLink);
    EXPECT_TRUE(run.failure_detail().contains(QDir::toNativeSeparators(outside.path()))) << run.failure_detail().toStdString();
    EXPECT_EQ(folder_state(outside.path()), before);

    // The scaled copy likewise.
    ScaledCopySettings c;
    // Here the link is the destination folder itself, whereas for the HTML export it was the HTTP
    // folder below an ordinary destination.
    c.source = disk.folder;
    c.destination = dir.filePath(QStringLiteral("copy"));
    c.ratio_h = c.ratio_v = 0.5;
    ASSERT_TRUE(QFile::link(outside.path(), c.destination));
    ScaledCopyRun copy;
    copy.start(c);
    copy.run_to_end();
    EXPECT_EQ(copy.failure(), ScaledCopyRun::Failure::DestinationLink);
    EXPECT_TRUE(copy.failure_detail().contains(QDir::toNativeSeparators(outside.path()))) << copy.failure_detail().toStdString();
    EXPECT_EQ(folder_state(outside.path()), before);
}

TEST_F(HostileExport, LinksNamedLikeOutputFilesAreReplacedNotWrittenThrough)
{
    HtmlExportSettings s = settings();
    s.overwrite = true;
    const QString out = path_join(s.destination, QStringLiteral("HTTP"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QStringList names = {"index.htm", "PA1.xml", "P1.png", "RVPClass.jar"};
    for (const QString& n : names)
        ASSERT_TRUE(QFile::link(outside.filePath(n == "index.htm" ? n : QStringLiteral("victim.txt")), path_join(out, n)));
    HtmlExportRun run;
    run.start(s);
    run.run_to_end();
    ASSERT_TRUE(run.complete()) << run.failure_detail().toStdString();
    EXPECT_EQ(folder_state(outside.path()), before);
    for (const QString& n : names) {
        // isFile() follows links and is true for a link to a file, so isSymLink() has to be asked
        // as well.
        const QFileInfo f(path_join(out, n));
        EXPECT_TRUE(f.isFile() && !f.isSymLink()) << n.toStdString();
    }
    EXPECT_EQ(read_bytes(path_join(out, QStringLiteral("index.htm"))), read_bytes(golden(QStringLiteral("index.htm"))));
}

} // namespace
} // namespace kvl::test

namespace kvl::test {

// The exports read the element files themselves: a sparse page file of a terabyte is read no
// further than the format holds.
TEST(HostileExportProject, ElementFilesAreReadNoFurtherThanTheFormatsLimit)
{
    PanelProjectOnDisk disk;
    disk.write_project();
    disk.page(QStringLiteral("PA"), 80, 60, QStringLiteral("A"));
    // The project's own handle is released before the test opens and resizes the file.
    disk.files.close();
    QFile pages(disk.file(QStringLiteral("RVP_PAGE.DAT")));
    ASSERT_TRUE(pages.open(QIODevice::ReadWrite));
    // The cast is needed because 1 << 40 does not fit an int. Where the file system supports
    // sparse files, the terabyte takes up almost no disk space.
    ASSERT_TRUE(pages.resize(qint64(1) << 40));
    pages.close();
    const ExportProject project(disk.folder);
    // The count stops at the format's limit instead of following from the file size, and the one
    // real record at the start can still be read.
    EXPECT_EQ(project.page_count(), kMaxRecords);
    ASSERT_TRUE(project.page(1).has_value());
}

} // namespace kvl::test

// The scaled copy: files written whole over an older, larger copy, the snap rule, pictures,
// and the refusal of the project folder.
#include "designer/export/export_project.h"
#include "designer/export/html_pages.h"
#include "designer/export/scaled_copy.h"
#include "export_fixture.h"

#include <QFileInfo>
#include <QImageReader>
#include <QXmlStreamReader>
#include <limits>

#include "testing/test_support.h"

namespace kvl::test {
namespace {

// Builds a small project whose sizes do not divide evenly, so that the tests can tell rounding
// from cutting. It holds two pages, the second one deleted, a button and a slider on the first,
// and two pictures.
class ScaledCopyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& p = disk.project;
        p.Name = QStringLiteral("Demo");
        p.PageWidth = 800;
        p.PageHeight = 600;
        p.SmartDate = QStringLiteral("2024-05-01/10:00");
        p.PanelIP = QStringLiteral("10.0.0.5");
        p.StartCommand = QStringLiteral("START~");
        disk.write_project();
        // At 15 twips per pixel 1510 is 100.67 pixels, off the pixel grid on purpose: even an
        // unscaled copy has to move it.
        const qint32 a = disk.page(QStringLiteral("PA"), 800, 600, QStringLiteral("A"), 1510, 1510);
        const qint32 b = disk.page(QStringLiteral("PA"), 800, 600, QStringLiteral("B"));
        // The deleted page stays in the page file as record 2, which lets the tests see whether
        // the copy keeps the record and its flag.
        auto deleted = *disk.files.read_page(b);
        deleted.Deleted = 1;
        ASSERT_TRUE(disk.files.write_page(deleted));
        disk.button(a, 1510, 1510, 975, 810);
        disk.slider(a, false, 300, 300, 3450, 720);
        // The odd sides give halves at ratio 0.5: 50.5 and 37.5 pixels.
        write_bmp(disk.file(QStringLiteral("P_1.BMP")), 101, 75);
        write_bmp(disk.file(QStringLiteral("B_0_1.BMP")), 64, 54);
        // The destination lies inside the project folder and does not exist yet; a run has to
        // create it.
        dest = disk.folder + QStringLiteral("/Export -RVP-");
    }

    // Uses one ratio for both directions; a test that needs two changes ratio_v afterwards. The
    // name, device number, addresses and port differ from the source project, so a value carried
    // over by mistake shows up.
    ScaledCopySettings settings(double ratio)
    {
        ScaledCopySettings s;
        s.source = disk.folder;
        s.destination = dest;
        s.ratio_h = s.ratio_v = ratio;
        s.name = QStringLiteral("Kopie");
        s.device_number = QStringLiteral("129");
        s.panel_ip = QStringLiteral("10.0.0.6");
        s.server_ip = QStringLiteral("10.0.0.1");
        s.server_port = QStringLiteral("8011");
        return s;
    }

    PanelProjectOnDisk disk;
    QString dest;
};

TEST_F(ScaledCopyFixture, HalfSizeOverALargerOlderCopy)
{
    // An older copy with more records in every file.
    QDir().mkpath(dest);
    // Five records of filler are longer than what the copy writes to each of these files. The size
    // checks below fail if a file is written in place and keeps its old tail.
    for (const auto& [name, size] : {std::pair{PanelFiles::kPageFile, SEITE_Typ::kSize}, {PanelFiles::kButtonFile, TASTE_Typ::kSize}, {PanelFiles::kSliderFile, REGLER_Typ::kSize}, {PanelFiles::kProjectFile, PROJEKT_Typ::kSize}})
        ASSERT_TRUE(write_file_atomic(path_join(dest, name), QByteArray(size * 5, 'x')));

    ScaledCopyRun run;
    run.start(settings(0.5));
    run.run_to_end();
    ASSERT_EQ(run.failure(), ScaledCopyRun::Failure::None);
    EXPECT_TRUE(run.complete());

    // Two records, because the deleted page counts too; dropping it would shift the ids of the
    // pages behind it.
    EXPECT_EQ(read_bytes(path_join(dest, PanelFiles::kPageFile)).size(), 2 * SEITE_Typ::kSize);
    EXPECT_EQ(read_bytes(path_join(dest, PanelFiles::kButtonFile)).size(), 1 * TASTE_Typ::kSize);
    EXPECT_EQ(read_bytes(path_join(dest, PanelFiles::kSliderFile)).size(), 1 * REGLER_Typ::kSize);
    EXPECT_EQ(read_bytes(path_join(dest, PanelFiles::kProjectFile)).size(), PROJEKT_Typ::kSize);

    PanelFiles copy;
    ASSERT_TRUE(copy.open(dest));
    const auto a = copy.read_page(1);
    const auto b = copy.read_page(2);
    ASSERT_TRUE(a && b);
    // Positions and sizes are cut to whole pixels and stored as twips again: 755 twips / 15 =
    // 50.33, so 50 x 15 = 750.
    EXPECT_EQ(a->Top, 750.0f); // 1510 x 0.5 = 50.33 px -> 50 px
    EXPECT_EQ(a->Width, 6000.0f);
    EXPECT_EQ(b->Deleted, 1); // deleted pages are copied with their flag
    EXPECT_EQ(a->Slots, disk.files.read_page(1)->Slots);
    const auto t = copy.read_button(1);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Left, 750.0f);
    EXPECT_EQ(t->Width, 480.0f); // 975 x 0.5 = 32.5 px -> 32
    const auto r = copy.read_slider(1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Width, 1725.0f);
    copy.close();

    const PROJEKT_Typ p = PROJEKT_Typ::read(read_bytes(path_join(dest, PanelFiles::kProjectFile)));
    EXPECT_EQ(p.Name, QStringLiteral("Kopie"));
    EXPECT_EQ(p.DevNr, 129);
    EXPECT_EQ(p.PanelIP, QStringLiteral("10.0.0.6"));
    EXPECT_EQ(p.ServerIP, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(p.ServerPort, 8011);
    // The source has a SmartDate; the copy must not take it over.
    EXPECT_TRUE(p.SmartDate.isEmpty());
    // The project's page size is in pixels, not twips: 800 x 0.5 = 400.
    EXPECT_EQ(p.PageWidth, 400.0f);
    EXPECT_EQ(p.StartCommand, QStringLiteral("START~"));
    EXPECT_TRUE(p.valid());

    // Pictures do not follow the cutting rule of the geometry: 50.5 becomes 50 but 37.5 becomes
    // 38, the even neighbour in both cases.
    EXPECT_EQ(QImageReader(path_join(dest, QStringLiteral("P_1.BMP"))).size(), QSize(50, 38));
    EXPECT_EQ(QImageReader(path_join(dest, QStringLiteral("B_0_1.BMP"))).format(), QByteArray("bmp"));
}

TEST_F(ScaledCopyFixture, RatioOneStillSnapsToWholePixels)
{
    ScaledCopyRun run;
    run.start(settings(1.0));
    run.run_to_end();
    ASSERT_TRUE(run.complete());
    PanelFiles copy;
    ASSERT_TRUE(copy.open(dest));
    // 1510 twips are 100.67 pixels, cut to 100 x 15 = 1500, so ratio 1 is not a plain file copy.
    // The picture has whole pixels already and keeps its size.
    EXPECT_EQ(copy.read_page(1)->Top, 1500.0f);
    EXPECT_EQ(QImageReader(path_join(dest, QStringLiteral("P_1.BMP"))).size(), QSize(101, 75));
}

TEST_F(ScaledCopyFixture, RefusedPictureIsNamedAndTheProjectFolderIsRefused)
{
    // These bytes are no bitmap. One bad picture must not stop the run: the record files are still
    // written and failure() stays None, but the picture is listed by name and complete() is false.
    ASSERT_TRUE(write_file_atomic(disk.file(QStringLiteral("B_1_1.BMP")), "broken"));
    ScaledCopyRun run;
    run.start(settings(0.5));
    run.run_to_end();
    EXPECT_EQ(run.failure(), ScaledCopyRun::Failure::None);
    EXPECT_EQ(run.picture_result(), 2);
    ASSERT_EQ(run.refused_pictures().size(), 1);
    EXPECT_TRUE(run.refused_pictures()[0].startsWith(QStringLiteral("B_1_1.BMP")));
    EXPECT_FALSE(run.complete());
    EXPECT_TRUE(QFileInfo::exists(path_join(dest, PanelFiles::kPageFile)));

    const QByteArray before = read_bytes(disk.file(PanelFiles::kPageFile));
    ScaledCopySettings into_project = settings(0.5);
    // The same folder in another spelling: a plain comparison of the two strings would miss it and
    // the copy would overwrite its own source.
    into_project.destination = disk.folder + QStringLiteral("/.");
    // The run object is used a second time, so start() has to replace the outcome of the first
    // run.
    run.start(into_project);
    run.run_to_end();
    EXPECT_EQ(run.failure(), ScaledCopyRun::Failure::Destination);
    EXPECT_EQ(read_bytes(disk.file(PanelFiles::kPageFile)), before);
}

} // namespace
} // namespace kvl::test

namespace kvl::test {
namespace {

// Byte ranges [from, to) a record type's copy may change.
using Ranges = std::vector<std::pair<int, int>>;

// Compares byte by byte and stops at the first difference outside the ranges, whose offsets count
// from the start of the record. A byte inside a range may differ but need not. The ASSERT leaves
// only this function; the calling test goes on with the next record.
void expect_only_ranges_differ(const QByteArray& source, const QByteArray& copy, const Ranges& changed, const char* what)
{
    ASSERT_EQ(copy.size(), source.size()) << what;
    auto in_changed = [&](int at) {
        for (const auto& [from, to] : changed)
            if (at >= from && at < to)
                return true;
        return false;
    };
    for (int at = 0; at < source.size(); ++at) {
        if (!in_changed(at))
            ASSERT_EQ(copy[at], source[at]) << what << " byte " << at;
    }
}

// Overwrites part of a record file in place.
void patch(const QString& path, qint64 at, const QByteArray& bytes)
{
    // ReadWrite keeps the existing content, where WriteOnly alone would empty the file first.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST_F(ScaledCopyFixture, CopyChangesOnlyTheScaledAndTheSetBytes)
{
    // Fields as the editor may leave them: a command with leading blanks, text fields never
    // written (NUL bytes), bytes in the reserves.
    auto t = *disk.files.read_button(1);
    t.Command[0] = QStringLiteral("   SEND \"A\"~");
    ASSERT_TRUE(disk.files.write_button(t));
    auto r = *disk.files.read_slider(1);
    r.Commands[3] = QStringLiteral("  LEVEL=3~");
    ASSERT_TRUE(disk.files.write_slider(r));
    // The record files are closed before patch() opens them on its own. The raw bytes come after
    // the record writes, since writing a record later could replace them.
    disk.files.close();
    patch(disk.file(PanelFiles::kButtonFile), 388, QByteArray(100, '\0'));        // Command(1)
    patch(disk.file(PanelFiles::kSliderFile), 185 + 100 * 7, QByteArray(100, '\0')); // command 7
    // The explicit length of 11 keeps the two NUL bytes, which a plain C string would lose.
    patch(disk.file(PanelFiles::kPageFile), 2, QByteArray("  Seite A\0\0", 11));    // name
    patch(disk.file(PanelFiles::kProjectFile), 66, QByteArray(500, '\0'));          // StudioRef
    patch(disk.file(PanelFiles::kProjectFile), 607, QByteArray("  START~"));        // StartCommand
    // Offset 743 is the first byte behind the last range the project copy may change, so writing
    // one byte too far is noticed.
    patch(disk.file(PanelFiles::kProjectFile), 743, QByteArray("reserve\x01\x02", 9));

    ScaledCopySettings s = settings(0.5);
    // Different ratios make swapped axes visible: page 1 has the same Top and Left, but the copy
    // must give 1125 and 750.
    s.ratio_v = 0.75;
    ScaledCopyRun run;
    run.start(s);
    run.run_to_end();
    ASSERT_TRUE(run.complete());

    const struct {
        QString file;
        int size;
        Ranges changed;
    } files[] = {
        // Name, DevNr; ServerIP, ServerPort; PageWidth, PageHeight; SmartDate, PanelIP.
        {PanelFiles::kProjectFile, PROJEKT_Typ::kSize, {{0, 62}, {566, 583}, {585, 593}, {709, 743}}},
        // Top, Left, Height, Width of each record.
        {PanelFiles::kPageFile, SEITE_Typ::kSize, {{64, 80}}},
        {PanelFiles::kButtonFile, TASTE_Typ::kSize, {{66, 82}}},
        {PanelFiles::kSliderFile, REGLER_Typ::kSize, {{54, 70}}},
    };
    for (const auto& f : files) {
        const QByteArray source = read_bytes(disk.file(f.file));
        const QByteArray copy = read_bytes(path_join(dest, f.file));
        const std::string what = f.file.toStdString();
        ASSERT_EQ(copy.size(), source.size()) << what;
        for (int k = 0; k < source.size() / f.size; ++k)
            expect_only_ranges_differ(source.mid(k * f.size, f.size), copy.mid(k * f.size, f.size), f.changed,
                                      what.c_str());
    }
    // The changed bytes hold the scaled and the set values.
    PanelFiles copy;
    ASSERT_TRUE(copy.open(dest));
    EXPECT_EQ(copy.read_page(1)->Top, 1125.0f); // 1510 x 0.75 = 75.5 px -> 75
    EXPECT_EQ(copy.read_page(1)->Left, 750.0f);
    // The command was set with three leading blanks, yet reading returns it without them. Only the
    // byte comparison above can show whether the copy keeps them.
    EXPECT_EQ(copy.read_button(1)->Command[0], QStringLiteral("SEND \"A\"~"));
    const PROJEKT_Typ p = PROJEKT_Typ::read(read_bytes(path_join(dest, PanelFiles::kProjectFile)));
    EXPECT_EQ(p.Name, QStringLiteral("Kopie"));
    EXPECT_EQ(p.PageHeight, 450.0f);
    EXPECT_EQ(p.ServerPort, 8011);
    EXPECT_TRUE(p.SmartDate.isEmpty());
}

// Adds nothing to the fixture; it only gives the tests below a suite name of their own.
class ExportGuardsScaledCopy : public ScaledCopyFixture {
};

// A cancel that comes while the last picture is delivered ends the run once the pictures are
// done: no project or element file is written.
TEST_F(ExportGuardsScaledCopy, CancelAtTheLastPictureWritesNoRecordFiles)
{
    ScaledCopyRun run;
    QStringList started;
    bool finished = false;
    // Connected before start() so that the first announcement is not missed. The handler calls
    // cancel() from inside the run's own signal, so the run must cope with being cancelled in the
    // middle of a step.
    QObject::connect(&run, &ExportRun::file_started, [&](const QString& name) {
        started << name;
        if (started.size() == 2) // both pictures converted, the second one being announced
            run.cancel();
    });
    QObject::connect(&run, &ExportRun::finished, [&] { finished = true; });
    run.start(settings(0.5));
    // Here the event loop drives the run instead of run_to_end(), and a cancelled run has to emit
    // finished as well.
    ASSERT_TRUE(kvl::test::wait_until([&] { return finished; }, 10000));
    EXPECT_EQ(run.failure(), ScaledCopyRun::Failure::Cancelled);
    EXPECT_FALSE(run.complete());
    EXPECT_FALSE(run.running());
    EXPECT_EQ(started.size(), 2) << started.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : {PanelFiles::kProjectFile, PanelFiles::kPageFile, PanelFiles::kButtonFile, PanelFiles::kSliderFile})
        EXPECT_FALSE(QFileInfo::exists(path_join(dest, name))) << name.toStdString();
    // Cancelling does not clear up: a picture already written stays in the destination.
    EXPECT_TRUE(QFileInfo::exists(path_join(dest, QStringLiteral("P_1.BMP"))));
}

// A page and a button at an extreme Top: the page file and the scaled copy hold numbers of
// their formats' range.
TEST_F(ExportGuardsScaledCopy, ExtremeTopsInBothExports)
{
    // Huge finite values are held at the limit with their sign, while NaN and infinity become 0.
    // 1.5e19 twips are 1e18 pixels, which fit into 64 signed bits although the twips do not.
    const struct {
        float top;
        const char* xml_top; // the page files' pixels
        float copy_top;      // the scaled copy at ratio 1
    } cases[] = {
        {1e30f, "9999", kMaxGeometryTwips}, // read as far as the dialogs go
        {1.5e19f, "9999", kMaxGeometryTwips},
        {-1e30f, "-9999", -kMaxGeometryTwips},
        {std::numeric_limits<float>::quiet_NaN(), "0", 0},
        {std::numeric_limits<float>::infinity(), "0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        auto page = *disk.files.read_page(1);
        page.Top = c.top;
        ASSERT_TRUE(disk.files.write_page(page));
        auto button = *disk.files.read_button(1);
        button.Top = c.top;
        ASSERT_TRUE(disk.files.write_button(button));

        // Built anew for each case, after the records are written, so that it reads the current
        // Top.
        const ExportProject project(disk.folder);
        const QByteArray xml = page_xml(project, *project.page(1), {});
        QXmlStreamReader reader(xml);
        QStringList tops;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.attributes().hasAttribute(QLatin1String("top")))
                tops << reader.attributes().value(QLatin1String("top")).toString();
        EXPECT_FALSE(reader.hasError());
        // The elements come in document order. The slider keeps its ordinary Top, so only the
        // first two are compared.
        ASSERT_EQ(tops.size(), 3); // the page, the button, the slider
        EXPECT_EQ(tops[0], QLatin1String(c.xml_top));
        EXPECT_EQ(tops[1], QLatin1String(c.xml_top));

        EXPECT_FLOAT_EQ(SEITE_Typ::read(scaled_page(project.page_bytes(1), 1, 1)).Top, c.copy_top);
        EXPECT_FLOAT_EQ(TASTE_Typ::read(scaled_button(project.button_bytes(1), 1, 1)).Top, c.copy_top);
    }
}

} // namespace
} // namespace kvl::test

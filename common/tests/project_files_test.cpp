// The one listing of a received project folder for whatever sends, copies or exports its files.
#include "common/project_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/test_support.h"

using namespace kvl;

namespace {

// A project folder holding every kind of entry a received archive can carry.
struct HostileFolder {
    // Both folders are removed together with the fixture. The second holds what the links point
    // to, so that a followed link would show up as content from outside the project.
    QTemporaryDir project;
    QTemporaryDir outside;

    HostileFolder()
    {
        test::write_file_bytes(outside.filePath("id_rsa"), "PRIVATE KEY");
        test::write_file_bytes(project.filePath("12_1.out"), "one");
        test::write_file_bytes(project.filePath("12_START.MAC"), "start");
        test::write_file_bytes(project.filePath("13_1.out"), "other system");
        // Three links of different danger to a reader: to an existing file outside, to nothing,
        // and to a device whose data never ends. QFile::link takes the target first and does not
        // need it to exist.
        QFile::link(outside.filePath("id_rsa"), project.filePath("12_VARI.DAT"));
        QFile::link(outside.filePath("missing"), project.filePath("12_gone.mac"));
        QFile::link("/dev/zero", project.filePath("12_zero.out"));
        ::mkfifo(QFile::encodeName(project.filePath("12_pipe.mac")).constData(), 0600);
        // A folder whose name fits the file pattern, to show that entries are sorted by what they
        // are and not by their name.
        QDir(project.path()).mkdir("12_dir.cml");
        // Carriage returns are legal in file names on this platform, but would break up any line
        // of text that the name is put into.
        test::write_file_bytes(project.filePath(QStringLiteral("12_a\rREBOOT[12]\r.mac")), "mac");
    }
};

} // namespace

TEST(HostileProjectFiles, ListingSortsEveryKindOfEntry)
{
    HostileFolder f;
    // "13_1.out" does not match the pattern and must appear in none of the lists.
    const ProjectFiles p = list_project_files(f.project.path(), QStringLiteral("12_*.*"));
    EXPECT_EQ(p.files, (QStringList{"12_1.out", "12_START.MAC"}));
    // Sorted without regard to case: "gone" comes before "VARI", although capitals come first by
    // character code.
    EXPECT_EQ(p.links, (QStringList{"12_gone.mac", "12_VARI.DAT", "12_zero.out"}));
    EXPECT_EQ(p.others, (QStringList{"12_dir.cml", "12_pipe.mac"}));
    EXPECT_EQ(p.bad_names, QStringList{QStringLiteral("12_a\rREBOOT[12]\r.mac")});
    // One line for each kind left out, joined by CR LF. The carriage returns in the bad name are
    // written as a backslash and "r", so the name cannot start a line of its own.
    EXPECT_EQ(p.skipped_note(), QStringLiteral("nicht übertragen (symbolische Verweise): 12_gone.mac, 12_VARI.DAT, 12_zero.out\r\n"
                                               "nicht übertragen (keine gewöhnlichen Dateien): 12_dir.cml, 12_pipe.mac\r\n"
                                               "nicht übertragen (Steuerzeichen im Namen): 12_a\\rREBOOT[12]\\r.mac"));
    // Several patterns without regard to case, each name once.
    EXPECT_EQ(list_project_files(f.project.path(), QStringLiteral("*.OUT; 12_1.*;*.mac")).files,
              (QStringList{"12_1.out", "12_START.MAC", "13_1.out"}));
    // An empty pattern selects nothing, not everything.
    EXPECT_TRUE(list_project_files(f.project.path(), QString()).files.isEmpty());
    EXPECT_TRUE(ProjectFiles{}.skipped_note().isEmpty());
}

TEST(HostileProjectFiles, GivenNamesKeepTheirOrderAndMissingOnesAreLeftToTheOpen)
{
    HostileFolder f;
    // Unlike the listing, a given order is not sorted, since the caller may depend on it.
    // "12_none.out" stays among the files, so its absence is reported when it is opened instead of
    // being passed over silently.
    const ProjectFiles p = sort_project_files(f.project.path(), {"12_START.MAC", "12_VARI.DAT", "12_none.out", "12_1.out"});
    EXPECT_EQ(p.files, (QStringList{"12_START.MAC", "12_none.out", "12_1.out"}));
    EXPECT_EQ(p.links, QStringList{"12_VARI.DAT"});
}

TEST(HostileProjectFiles, TheOpenRefusesWhatIsNoRegularFileOfTheFolder)
{
    HostileFolder f;
    // One row for each kind of entry, with the kind to be reported and whether the open may
    // succeed.
    const struct {
        const char* name;
        ProjectFileKind kind;
        bool opens;
    } cases[] = {
        {"12_1.out", ProjectFileKind::Regular, true},
        {"12_VARI.DAT", ProjectFileKind::Link, false},
        {"12_zero.out", ProjectFileKind::Link, false},
        {"12_gone.mac", ProjectFileKind::Link, false},
        {"12_pipe.mac", ProjectFileKind::Other, false}, // refused at once, nothing waits for a writer
        {"12_dir.cml", ProjectFileKind::Other, false},
        {"12_a\rREBOOT[12]\r.mac", ProjectFileKind::BadName, false},
        {"12_none.out", ProjectFileKind::Missing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file;
        // Filled in on refusal as well, so a caller can tell a link from a missing file without
        // reading the message.
        ProjectFileKind kind = ProjectFileKind::Missing;
        const Result<void> opened = open_project_file(file, f.project.path(), QString::fromLatin1(c.name), &kind);
        EXPECT_EQ(opened.ok(), c.opens) << opened.error().toStdString();
        EXPECT_EQ(kind, c.kind);
        // Asking for the kind without opening must give the same answer as the open.
        EXPECT_EQ(project_file_kind(f.project.path(), QString::fromLatin1(c.name)), c.kind);
        if (c.opens)
            EXPECT_EQ(file.readAll(), "one");
    }
}

// A listing only describes the moment it was made. The open therefore has to examine the entry
// again and must not rely on the name having been listed as a regular file.
TEST(HostileProjectFiles, AFileThatBecameALinkAfterTheListingIsNotRead)
{
    HostileFolder f;
    const ProjectFiles p = list_project_files(f.project.path(), QStringLiteral("12_1.out"));
    ASSERT_EQ(p.files, QStringList{"12_1.out"});
    ASSERT_TRUE(QFile::remove(f.project.filePath("12_1.out")));
    ASSERT_TRUE(QFile::link(f.outside.filePath("id_rsa"), f.project.filePath("12_1.out")));
    QFile file;
    // Starts as the kind the listing found, so Link can only come from the open.
    ProjectFileKind kind = ProjectFileKind::Regular;
    const Result<void> opened = open_project_file(file, f.project.path(), p.files.first(), &kind);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(kind, ProjectFileKind::Link);
    EXPECT_TRUE(opened.error().contains(QStringLiteral("ein symbolischer Verweis auf"))) << opened.error().toStdString();
    // After a refusal the file object must not be left open, or a caller could still read the
    // link's target through it.
    EXPECT_FALSE(file.isOpen());
}

TEST(HostileProjectFiles, PrintableNames)
{
    // Carriage return, line feed and tab get their usual short forms, other control characters \x
    // and two hex digits in capitals, so 0x7f becomes \x7F. Letters outside ASCII, as in the next
    // check, are printable and stay.
    EXPECT_EQ(printable_name(QStringLiteral("a\r\n\tb\x01\x7f.mac")), QStringLiteral("a\\r\\n\\tb\\x01\\x7F.mac"));
    EXPECT_EQ(printable_name(QStringLiteral("Küche_1.out")), QStringLiteral("Küche_1.out"));
}

// The folder the user opened is taken however its path is reached; below it no link is followed.
TEST(HostileProjectFiles, TheUsersFolderIsResolvedAndLinksBelowItAreRefused)
{
    QTemporaryDir home, data, elsewhere;
    const QString real = data.filePath(QStringLiteral("Projekte Ä"));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/Haus Müller/Bilder")));
    ASSERT_TRUE(QDir().mkpath(elsewhere.filePath("inner")));
    const QString linked = home.filePath(QStringLiteral("Projekte"));
    // The folder the user picks is itself a link here, as when a project folder in the home
    // directory leads to another disk.
    ASSERT_TRUE(QFile::link(real, linked));
    // This link lies below the chosen folder and leads out of it, so it must be refused.
    ASSERT_TRUE(QFile::link(elsewhere.path(), real + QStringLiteral("/Haus Müller/cf")));
    ASSERT_TRUE(test::write_file_bytes(real + QStringLiteral("/Haus Müller/12_1.out"), "file"));
    const QString house = linked + QStringLiteral("/Haus Müller");
    // Built from the canonical path, because the temporary folder may itself be reached through a
    // link.
    const QString canonical_house = QFileInfo(real).canonicalFilePath() + QStringLiteral("/Haus Müller");
    // Links up to and including the chosen folder are resolved; each step from there down to the
    // wanted folder is checked. "cf/inner" is therefore refused with a message naming "cf", the
    // step where the link was met, and not "inner".
    const struct {
        QString chosen, folder;
        QString resolved; // "" when refused
        QString why;
    } cases[] = {
        {linked, linked, QFileInfo(real).canonicalFilePath(), {}},
        {house, house, canonical_house, {}},
        {linked, house + QStringLiteral("/Bilder"), canonical_house + QStringLiteral("/Bilder"), {}},
        {house, house + QStringLiteral("/./Bilder/"), canonical_house + QStringLiteral("/Bilder"), {}},
        // Not below the chosen folder: taken as chosen.
        {house + QStringLiteral("/Bilder"), house, canonical_house, {}},
        {house, house + QStringLiteral("/cf"), {},
         house + QStringLiteral("/cf: ein symbolischer Verweis auf ") + elsewhere.path()},
        {house, house + QStringLiteral("/cf/inner"), {},
         house + QStringLiteral("/cf: ein symbolischer Verweis auf ") + elsewhere.path()},
        {house, house + QStringLiteral("/12_1.out"), {}, house + QStringLiteral("/12_1.out: kein Ordner")},
        {house, house + QStringLiteral("/fehlt"), {}, house + QStringLiteral("/fehlt: nicht gefunden")},
        {home.filePath("fehlt"), home.filePath("fehlt"), {}, home.filePath("fehlt") + QStringLiteral(": kein Ordner")},
    };
    for (const auto& c : cases) {
        const std::string trace = (c.chosen + QStringLiteral(" -> ") + c.folder).toStdString();
        const Result<QString> r = resolve_user_folder(c.chosen, c.folder);
        // An empty expected path marks the cases that have to be refused.
        if (c.resolved.isEmpty()) {
            EXPECT_FALSE(r) << trace;
            // Only the beginning is compared, which fixes the path at fault and the reason but
            // leaves the rest of the message open.
            EXPECT_TRUE(r.error().startsWith(c.why)) << trace << ": " << r.error().toStdString();
        } else {
            EXPECT_EQ(r, c.resolved) << trace << ": " << r.error().toStdString();
        }
    }
}

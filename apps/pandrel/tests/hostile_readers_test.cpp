// The designer as the program puts it together, on received panel projects: a FIFO or a link to
// /dev/zero in the place of the reference project, the project file or an element file is
// refused at once, naming it; an element file hard-linked to a file outside is repaired in a
// copy of the project's own.
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/ui/prompt.h"
#include "designer/core/panel_files.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;
using test::Hostile;

namespace {

class HostilePandrelReaders : public test::PandrelAssembled {
protected:
    // A panel project "Fremd" with empty element files; returns its project file.
    QString make_project(const QString& studio_ref = {})
    {
        const QString dir = QDir(folder.projects_folder()).filePath(QStringLiteral("Fremd -RVP-"));
        QDir().mkpath(dir);
        PROJEKT_Typ p;
        p.Name = QStringLiteral("Fremd");
        p.Tag = QStringLiteral("RVP_");
        p.StudioRef = studio_ref;
        p.PanelIP = QStringLiteral("127.0.0.1");
        p.blank_reserve();
        const QString file = QDir(dir).filePath(PanelFiles::kProjectFile);
        EXPECT_TRUE(PROJEKT_Datei_schreiben(file, p));
        for (const QString& name : {PanelFiles::kPageFile, PanelFiles::kButtonFile, PanelFiles::kSliderFile})
            EXPECT_TRUE(test::write_file_bytes(QDir(dir).filePath(name), {}));
        return file;
    }
};


} // namespace

// Opening the project named on the command line, with a hostile file in each place a reader
// meets: one message naming the file and what stands there; nothing waits.
TEST_F(HostilePandrelReaders, FilesThatAreNoFilesAreRefusedWhenTheProjectOpens)
{
    enum class Place { Reference, ProjectFile, ElementFile };
    struct Case {
        Place place;
        Hostile kind;
        const char* note; // what the message says of it
        bool opens;       // whether the project opens all the same
    };
    const Case cases[] = {
        {Place::Reference, Hostile::Fifo, "benannte Pipe", true},
        {Place::Reference, Hostile::Zero, "Gerät", true},
        {Place::ProjectFile, Hostile::Fifo, "benannte Pipe", false},
        {Place::ProjectFile, Hostile::Zero, "Gerät", false},
        {Place::ElementFile, Hostile::Fifo, "benannte Pipe", false},
        // An element file is written in place: a link there is refused as a link.
        {Place::ElementFile, Hostile::Zero, "symbolischer Verweis", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("place %1, %2").arg(int(c.place)).arg(QString::fromStdString(test::hostile_name(c.kind))).toStdString());
        const QString reference = QDir(folder.projects_folder()).filePath(QStringLiteral("Referenz.KVL"));
        const QString project = make_project(c.place == Place::Reference ? reference : QString());
        const QString hostile = c.place == Place::Reference     ? reference
                                : c.place == Place::ProjectFile ? project
                                                                : QDir(QFileInfo(project).path()).filePath(PanelFiles::kButtonFile);
        ASSERT_TRUE(test::make_hostile(hostile, c.kind));
        auto r = std::make_shared<ScriptedResponder>();
        r->expect_message(QFileInfo(hostile).fileName());
        ScopedResponder guard(r);
        {
            test::Watchdog watchdog("designer opening a project with a " + test::hostile_name(c.kind));
            ASSERT_TRUE(start({project}));
        }
        ASSERT_EQ(r->seen().size(), 1) << r->unused().toStdString();
        const QString said = r->seen().first().text;
        EXPECT_TRUE(said.contains(QFileInfo(hostile).fileName())) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.note))) << said.toStdString();
        EXPECT_EQ(program->state().project_open(), c.opens);
        QFile::remove(hostile);
    }
}

// An element file that is a hard link to a file outside the project, its last record cut short:
// the repair on opening pads a copy of the project's own; the file outside keeps its bytes.
TEST_F(HostilePandrelReaders, AHardLinkedElementFileIsRepairedInACopyOfItsOwn)
{
    const QString project = make_project();
    const QString buttons = QDir(QFileInfo(project).path()).filePath(PanelFiles::kButtonFile);
    const QString outside = QDir(folder.path()).filePath(QStringLiteral("aussen.dat"));
    const QByteArray kept = QByteArray("38 bytes that belong to someone else!!").left(38);
    ASSERT_EQ(kept.size(), 38);
    ASSERT_TRUE(test::write_file_bytes(outside, kept));
    ASSERT_TRUE(QFile::remove(buttons));
    ASSERT_TRUE(test::hard_link(outside, buttons));
    ASSERT_EQ(test::link_count(outside), 2);

    auto r = std::make_shared<ScriptedResponder>();
    r->expect_message(PanelFiles::kButtonFile);
    ScopedResponder guard(r);
    ASSERT_TRUE(start({project}));
    EXPECT_TRUE(r->all_used()) << r->unused().toStdString();
    EXPECT_TRUE(program->state().project_open());

    EXPECT_EQ(test::read_file_bytes(outside), kept);
    EXPECT_EQ(test::link_count(outside), 1);
    EXPECT_EQ(test::link_count(buttons), 1);
    const QByteArray repaired = test::read_file_bytes(buttons);
    EXPECT_EQ(repaired.size(), TASTE_Typ::kSize);
    EXPECT_EQ(repaired.left(38), kept);
}

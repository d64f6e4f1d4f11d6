/*
 * Tests how a panel project is stored, working on real files in temporary folders. RecordFile
 * comes first on its own: records of one fixed length, numbered from 1, that are appended at the
 * end or updated in place. PanelFiles then drives three of them, for pages, buttons and sliders.
 * Appending an element there also enters it in a slot of its page, so the page has to be appended
 * before its elements. The other tests cover the project file, which holds a single record, the
 * tree of nodes built from the element files, and the demo project in the program folder.
 */
#include "designer/core/panel_files.h"
#include "designer/core/project_tree.h"
#include "designer/core/pandrel_state.h"
#include "testing/file_reasons.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

TEST(RecordFile, CountsReadsUpdatesAndAppends)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("R.DAT"));
    // Records are 10 bytes long here, so record n starts at byte (n - 1) * 10.
    RecordFile f(10);
    ASSERT_TRUE(f.open(path));
    EXPECT_TRUE(QFile::exists(path)); // created empty
    EXPECT_EQ(f.count(), 0);
    // With no records even number 1 is out of range, and read answers with an empty result instead
    // of a blank record.
    EXPECT_FALSE(f.read(1).has_value());

    EXPECT_EQ(f.append(QByteArray("aaaaaaaaaa")).number, 1);
    EXPECT_EQ(f.append(QByteArray("bbb")).number, 2); // padded with zeros
    EXPECT_EQ(f.count(), 2);
    EXPECT_EQ(*f.read(2), QByteArray("bbb") + QByteArray(7, '\0'));

    EXPECT_TRUE(f.update(1, QByteArray("cccccccccc")));
    // Every write reaches the file at once: another reader sees it while the file stays open.
    EXPECT_EQ(test::read_file_bytes(path), QByteArray("cccccccccc") + QByteArray("bbb") + QByteArray(7, '\0'));

    // Records outside 1..count are refused and the file does not grow.
    for (qint64 n : {0, 3, -1}) {
        // 0 lies below the first number and 3 is one past the last of two records. An update at
        // count + 1 is not taken as an append.
        const WriteResult r = f.update(n, QByteArray(10, 'x'));
        EXPECT_FALSE(r) << n;
        EXPECT_FALSE(r.error().isEmpty());
    }
    EXPECT_EQ(f.count(), 2);

    // A short piece at the end does not count and is overwritten by the next record.
    f.close();
    // The two bytes are added through a second QFile while the RecordFile is closed, so the count
    // has to be worked out afresh at the next open.
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::Append));
    raw.write("zz");
    raw.close();
    // The file is now 22 bytes long: 22 / 10 gives 2 whole records and a rest of 2 bytes.
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.count(), 2);
    EXPECT_EQ(f.append(QByteArray("dddddddddd")).number, 3);
    // Record 3 starts at byte 20, on top of the "zz", so the file ends at 30 and not at 32.
    EXPECT_EQ(QFileInfo(path).size(), 30);
}

// 32767 is the largest value of a signed 16-bit number, the width of the ID field in page, button
// and slider records. A higher record number could not be stored there.
TEST(RecordFile, IdsPast32767AreRefusedWithAReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BIG.DAT"));
    {
        // The inner block closes this handle before the RecordFile opens the same path.
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(32767) * 4)); // sparse
    }
    RecordFile f(4);
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.count(), 32767);
    const RecordFile::Appended a = f.append(QByteArray("abcd"));
    EXPECT_FALSE(a.result);
    // Record numbers start at 1, so a refused append can return 0 without naming a real record.
    EXPECT_EQ(a.number, 0);
    EXPECT_TRUE(a.result.error().contains(QStringLiteral("32767")));
    EXPECT_EQ(f.count(), 32767);
}

TEST(RecordFile, AFileThatCannotBeOpenedSaysWhy)
{
    QTemporaryDir dir;
    RecordFile f(4);
    // open creates a missing file, as the first test shows, but not the folders above it.
    const WriteResult r = f.open(dir.filePath(QStringLiteral("missing/folder/X.DAT")));
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error().isEmpty());
    EXPECT_FALSE(f.is_open());
    // A RecordFile that is not open counts as empty.
    EXPECT_EQ(f.count(), 0);
}

// Write bits do not stop root: the element files keep the read-only rule of the other writers.
TEST(RecordFile, AFileWithoutWriteBitsIsRefusedAlsoForRoot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RVP_PAGE.DAT"));
    {
        QFile seed(path);
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        ASSERT_EQ(seed.write("ABCD"), 4);
    }
    // Root could still open the file for writing, so the refusal has to come from a look at the
    // permission bits and not from a failing open.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    RecordFile f(4);
    const WriteResult r = f.open(path);
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error().contains(QStringLiteral("schreibgeschützt"))) << r.error().toStdString();
    EXPECT_FALSE(f.is_open());
    // After the refused open an update fails too, although record 1 exists on disk and the data
    // has the right length.
    EXPECT_FALSE(f.update(1, "WXYZ"));
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "ABCD");
}

TEST(PanelFiles, NewElementsTakeTheNextIdAndTheFirstFreeSlot)
{
    QTemporaryDir dir;
    PanelFiles files;
    ASSERT_TRUE(files.open(dir.path()));
    // The ID passed in is 0. append_page sets it to the number of the new record in the caller's
    // object, and append_button and append_slider do the same.
    SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite 1"), 0, 0, 9000, 12000, 0);
    ASSERT_TRUE(files.append_page(page));
    EXPECT_EQ(page.ID, 1);
    // The five buttons take IDs 1 to 5 and fill slots 0 to 4 of page 1.
    for (int i = 1; i <= 5; ++i) {
        TASTE_Typ b = TASTE_Typ::created(0, 1, QStringLiteral("Taste %1").arg(i), 0, 0);
        ASSERT_TRUE(files.append_button(b));
        EXPECT_EQ(b.ID, i);
    }
    // Deleting element 3 of 5 frees its slot; the next element gets ID 6 and that slot.
    TASTE_Typ third = *files.read_button(3);
    // Deleting takes two writes: the record is flagged and its slot on the page is emptied. The
    // flagged record stays in the file, so later numbers do not move and ID 3 is not given out
    // again.
    third.Deleted = 1;
    ASSERT_TRUE(files.write_button(third));
    // The page is read again because each appended button changed its slots on disk. The local
    // object from above still has them empty, and writing it back would drop the buttons from the
    // page.
    SEITE_Typ p = *files.read_page(1);
    // Slots count from 0 while IDs count from 1, so button 3 sits in slot 2.
    p.Slots[2] = {QString(), 0};
    ASSERT_TRUE(files.write_page(p));
    REGLER_Typ slider = REGLER_Typ::created(0, 1, QStringLiteral("V"), QStringLiteral("Regler"), 0, 0);
    ASSERT_TRUE(files.append_slider(slider));
    // Each file numbers its own records, so the slider gets 1 although there are five buttons.
    // Slots are shared by both kinds: the slider takes the freed slot 2, and button 6 goes to slot
    // 5.
    EXPECT_EQ(slider.ID, 1);
    TASTE_Typ sixth = TASTE_Typ::created(0, 1, QStringLiteral("Taste 6"), 0, 0);
    ASSERT_TRUE(files.append_button(sixth));
    EXPECT_EQ(sixth.ID, 6);
    p = *files.read_page(1);
    EXPECT_EQ(p.Slots[2].Kind, QStringLiteral("LE"));
    EXPECT_EQ(p.Slots[5].Kind, QStringLiteral("BU"));
    EXPECT_EQ(p.Slots[5].ID, 6);
    EXPECT_EQ(files.read_button(3)->Deleted, 1);
    // The count includes the deleted button 3.
    EXPECT_EQ(files.Datei_Tasten().count(), 6);
}

// A file of another writer whose second records say they are the first: what is read at a
// place is written back to that place, the first records stay as they were.
TEST(PanelRecordGuards, ARecordWhoseIdFieldNamesAnotherIsWrittenBackToItsOwnPlace)
{
    QTemporaryDir dir;
    PanelFiles files;
    ASSERT_TRUE(files.open(dir.path()));
    for (qint16 n : {1, 2}) {
        SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite %1").arg(n), 0, 0, 900, 1200, 0);
        ASSERT_TRUE(files.append_page(page));
        TASTE_Typ b = TASTE_Typ::created(0, 1, QStringLiteral("Taste %1").arg(n), 0, 0);
        ASSERT_TRUE(files.append_button(b));
        REGLER_Typ r = REGLER_Typ::created(0, 1, QStringLiteral("V"), QStringLiteral("Regler %1").arg(n), 0, 0);
        ASSERT_TRUE(files.append_slider(r));
    }
    SEITE_Typ p2 = *files.read_page(2);
    TASTE_Typ b2 = *files.read_button(2);
    REGLER_Typ r2 = *files.read_slider(2);
    p2.ID = b2.ID = r2.ID = 1;
    // The raw record files are used here because write_page, write_button and write_slider choose
    // the place by the ID field, which would send these records to place 1.
    ASSERT_TRUE(files.Datei_Seiten().update(2, p2.write()));
    ASSERT_TRUE(files.Datei_Tasten().update(2, b2.write()));
    ASSERT_TRUE(files.Datei_Regler().update(2, r2.write()));

    SEITE_Typ page = *files.read_page(2);
    // Reading sets ID to the number that was asked for, whatever the stored field says. The write
    // below relies on that to find its place.
    EXPECT_EQ(page.ID, 2);
    page.Name = QStringLiteral("Neu");
    ASSERT_TRUE(files.write_page(page));
    TASTE_Typ button = *files.read_button(2);
    EXPECT_EQ(button.ID, 2);
    button.State = 1;
    ASSERT_TRUE(files.write_button(button));
    REGLER_Typ slider = *files.read_slider(2);
    EXPECT_EQ(slider.ID, 2);
    slider.Value = 7;
    ASSERT_TRUE(files.write_slider(slider));

    // Had the stored 1 been kept on reading, the three writes would have landed in these first
    // records.
    EXPECT_EQ(files.read_page(1)->Name, QStringLiteral("Seite 1"));
    EXPECT_EQ(files.read_page(2)->Name, QStringLiteral("Neu"));
    EXPECT_EQ(files.read_button(1)->Name, QStringLiteral("Taste 1"));
    EXPECT_EQ(files.read_button(1)->State, 0);
    EXPECT_EQ(files.read_button(2)->State, 1);
    EXPECT_EQ(files.read_slider(1)->Name, QStringLiteral("Regler 1"));
    EXPECT_EQ(files.read_slider(1)->Value, 0);
    EXPECT_EQ(files.read_slider(2)->Value, 7);
}

TEST(PanelFiles, APageHoldsAtMost255Elements)
{
    QTemporaryDir dir;
    PanelFiles files;
    ASSERT_TRUE(files.open(dir.path()));
    SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Voll"), 0, 0, 100, 100, 0);
    // This fills slots 0 to 254. The record has 256 slots, so one is still free and the refusal
    // comes from the limit of 255. The IDs name no existing buttons: filled slots are what counts.
    for (int k = 0; k < 255; ++k)
        page.Slots[size_t(k)] = {QStringLiteral("BU"), 1000 + k};
    ASSERT_TRUE(files.append_page(page));
    // The spy starts after the page was appended, so it counts the signals of the button alone.
    QSignalSpy failed(&files, &PanelFiles::write_failed);
    TASTE_Typ b = TASTE_Typ::created(0, 1, QStringLiteral("zu viel"), 0, 0);
    // The page is checked before the button record is written. In the other order a refusal would
    // leave a button in the file that no page refers to.
    const WriteResult r = files.append_button(b);
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error().contains(QStringLiteral("255")));
    EXPECT_EQ(files.Datei_Tasten().count(), 0); // nothing was written
    EXPECT_EQ(failed.count(), 1);
}

TEST(PanelFiles, ElementFilesAreFoundWithoutCaseAndAFailedWriteIsAnnounced)
{
    QTemporaryDir dir;
    // 1680 bytes are exactly one page record, hence the count of 1 below.
    ASSERT_TRUE(test::write_file_bytes(dir.filePath(QStringLiteral("rvp_page.dat")), QByteArray(1680, '\0')));
    PanelFiles files;
    ASSERT_TRUE(files.open(dir.path()));
    EXPECT_EQ(files.Datei_Seiten().count(), 1);
    // Three files and not four: the lower-case page file is used as it is, and the button and
    // slider files are created beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    QSignalSpy failed(&files, &PanelFiles::write_failed);
    SEITE_Typ ghost;
    ghost.ID = 9; // no such record
    EXPECT_FALSE(files.write_page(ghost));
    ASSERT_EQ(failed.count(), 1);
    // The first argument of the signal carries the reason as text.
    EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
}

TEST(ProjectFile, CheckFillsABlankPanelAddressAndRefusesOtherFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RVP_PROJECT.RVP"));
    PROJEKT_Typ p;
    p.Name = QStringLiteral("Haus");
    p.Tag = QStringLiteral("RVP_");
    ASSERT_TRUE(PROJEKT_Datei_schreiben(path, p));
    // PanelIP was left blank in p, so the address passed in is taken over, without the spaces
    // around it.
    const auto checked = PROJEKT_Datei_pruefen(path, QStringLiteral(" 192.168.1.128 "));
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(checked->PanelIP, QStringLiteral("192.168.1.128"));
    EXPECT_EQ(read_project_record(path)->PanelIP, QStringLiteral("192.168.1.128")); // written back

    // An address of its own stays.
    PROJEKT_Typ own = p;
    own.PanelIP = QStringLiteral("10.1.1.1");
    ASSERT_TRUE(PROJEKT_Datei_schreiben(path, own));
    EXPECT_EQ(PROJEKT_Datei_pruefen(path, QStringLiteral("192.168.1.128"))->PanelIP, QStringLiteral("10.1.1.1"));

    // Not project files: missing, empty, short, other tag.
    const QString empty = dir.filePath(QStringLiteral("empty.RVP"));
    ASSERT_TRUE(test::write_file_bytes(empty, QByteArray()));
    const QString short_file = dir.filePath(QStringLiteral("short.RVP"));
    // A whole project record has 757 bytes. The first 700 still contain a correct tag, so the
    // length alone must rule this file out.
    ASSERT_TRUE(test::write_file_bytes(short_file, own.write().left(700)));
    PROJEKT_Typ studio = p;
    // This file has the full length and the same layout; its tag is what differs.
    studio.Tag = QStringLiteral("KVL_");
    const QString other = dir.filePath(QStringLiteral("other.RVP"));
    ASSERT_TRUE(PROJEKT_Datei_schreiben(other, studio));
    for (const QString& f : {dir.filePath(QStringLiteral("none.RVP")), empty, short_file, other})
        EXPECT_FALSE(PROJEKT_Datei_pruefen(f, QStringLiteral("1.2.3.4")).has_value()) << f.toStdString();
}

TEST(ProjectFile, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RVP_PROJECT.RVP"));
    PROJEKT_Typ p;
    p.Name = QStringLiteral("Alt");
    p.Tag = QStringLiteral("RVP_");
    ASSERT_TRUE(PROJEKT_Datei_schreiben(path, p));
    // Without a write bit the file must be refused before its old content is touched, which the
    // name read back below confirms.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    p.Name = QStringLiteral("Neu");
    const WriteResult r = PROJEKT_Datei_schreiben(path, p);
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error().contains(path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(read_project_record(path)->Name, QStringLiteral("Alt"));
    EXPECT_FALSE(PROJEKT_Datei_schreiben(dir.filePath(QStringLiteral("no/such/RVP_PROJECT.RVP")), p));
}

// The tree of the description: pages 1 (standard, buttons 1 and 2), 2 (popup, vertical slider 1)
// and 3 (standard, deleted).
TEST(ProjectTree, DescriptorsOfAProject)
{
    QTemporaryDir dir;
    PanelFiles files;
    ASSERT_TRUE(files.open(dir.path()));
    SEITE_Typ p1 = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral(" Start "), 0, 0, 100, 100, 0);
    SEITE_Typ p2 = SEITE_Typ::created(0, QStringLiteral("PP"), QStringLiteral("Popup"), 0, 0, 100, 100, 0);
    SEITE_Typ p3 = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Weg"), 0, 0, 100, 100, 0);
    ASSERT_TRUE(files.append_page(p1) && files.append_page(p2) && files.append_page(p3));
    TASTE_Typ b1 = TASTE_Typ::created(0, 1, QStringLiteral("Eins"), 0, 0);
    TASTE_Typ b2 = TASTE_Typ::created(0, 1, QStringLiteral("Zwei"), 0, 0);
    REGLER_Typ l1 = REGLER_Typ::created(0, 2, QStringLiteral("V"), QStringLiteral("Lautstärke"), 0, 0);
    // This button is not deleted itself. It has to vanish from the tree because its page is.
    TASTE_Typ b3 = TASTE_Typ::created(0, 3, QStringLiteral("auf gelöschter Seite"), 0, 0);
    ASSERT_TRUE(files.append_button(b1) && files.append_button(b2) && files.append_slider(l1) && files.append_button(b3));
    // Read again because the button just appended to page 3 was entered in the record on disk, not
    // in the local p3.
    p3 = *files.read_page(3);
    p3.Deleted = 1;
    ASSERT_TRUE(files.write_page(p3));

    const QList<TreeNode> nodes = Projekt_Uebersicht_aufbauen(files);
    // Both folders come first, then each page directly followed by its elements. A key is the kind
    // and the ID, and the parent is the key of the page or folder above. The tag of a page is its
    // ID; the tag of an element is its ID followed by the page key, so button 2 on PA1 gives
    // "2PA1".
    const QList<TreeNode> want{
        {QStringLiteral("PA"), {}, QStringLiteral("1. Standard-Seiten"), TreeImage::Folder, QStringLiteral("PAGE_FOLDER")},
        {QStringLiteral("PP"), {}, QStringLiteral("2. Popup-Seiten"), TreeImage::Folder, QStringLiteral("POPUP_FOLDER")},
        {QStringLiteral("PA1"), QStringLiteral("PA"), QStringLiteral("Start"), TreeImage::StandardPage, QStringLiteral("1")},
        {QStringLiteral("BU1"), QStringLiteral("PA1"), QStringLiteral("Eins"), TreeImage::Button, QStringLiteral("1PA1")},
        {QStringLiteral("BU2"), QStringLiteral("PA1"), QStringLiteral("Zwei"), TreeImage::Button, QStringLiteral("2PA1")},
        {QStringLiteral("PP2"), QStringLiteral("PP"), QStringLiteral("Popup"), TreeImage::PopupPage, QStringLiteral("2")},
        {QStringLiteral("LE1"), QStringLiteral("PP2"), QStringLiteral("Lautstärke"), TreeImage::VerticalSlider,
         QStringLiteral("1PP2")},
    };
    // An ASSERT, because the loop below indexes nodes up to the size of want.
    ASSERT_EQ(nodes.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        EXPECT_EQ(nodes[i].key, want[i].key) << i;
        EXPECT_EQ(nodes[i].parent, want[i].parent) << i;
        EXPECT_EQ(nodes[i].text, want[i].text) << i;
        EXPECT_EQ(nodes[i].image, want[i].image) << i;
        EXPECT_EQ(nodes[i].tag, want[i].tag) << i;
    }
    // The digits in front are the element's ID and are dropped: "17PA3" leaves "PA3".
    EXPECT_EQ(page_key_of_tag(QStringLiteral("17PA3")), QStringLiteral("PA3"));
    EXPECT_EQ(id_of_key(QStringLiteral("LE12")), 12);

    // Deleted elements, sliders of another orientation and slots of another kind give no node.
    TASTE_Typ gone = *files.read_button(2);
    gone.Deleted = 1;
    ASSERT_TRUE(files.write_button(gone));
    REGLER_Typ odd = *files.read_slider(1);
    odd.Orientation = QStringLiteral("X");
    ASSERT_TRUE(files.write_slider(odd));
    SEITE_Typ p = *files.read_page(1);
    // ID 1 is an existing button, so it is the unknown kind that keeps this slot out of the tree.
    p.Slots[10] = {QStringLiteral("ZZ"), 1};
    ASSERT_TRUE(files.write_page(p));
    // Of the seven nodes above, button 2 and slider 1 are gone, and slot 10 adds none: 7 - 2 = 5.
    EXPECT_EQ(Projekt_Uebersicht_aufbauen(files).size(), 5);
}

TEST(DemoPanelProject, TheProgramFolderShipsAValidDemo)
{
    const QString dir = QDir(test::program_dir()).filePath(QStringLiteral("Projekte/Demo -RVP-"));
    const auto record = read_project_record(QDir(dir).filePath(QStringLiteral("RVP_PROJECT.RVP")));
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->valid());
    EXPECT_EQ(record->Name, QStringLiteral("Demo"));
    EXPECT_EQ(record->StartPage, 1);
    EXPECT_FALSE(record->PanelIP.isEmpty());
    // Its reference is the studio's demo project of the same folder, named from its own folder.
    EXPECT_TRUE(QDir::isRelativePath(record->StudioRef)) << record->StudioRef.toStdString();
    // The relative reference is resolved against the project folder, not the working directory of
    // the test.
    EXPECT_TRUE(QFileInfo(studio_reference_file(record->StudioRef, dir)).isFile()) << record->StudioRef.toStdString();
    PanelFiles files;
    ASSERT_TRUE(files.open(dir));
    const QList<TreeNode> nodes = Projekt_Uebersicht_aufbauen(files);
    // The first 2 are the folder nodes, which are there for a project without pages too; the other
    // 12 are pages and elements.
    EXPECT_EQ(nodes.size(), 2 + 3 + 5 + 2 + 2);
    EXPECT_EQ(files.read_page(3)->Kind, QStringLiteral("PP"));
    EXPECT_EQ(files.read_slider(1)->Commands[25], QStringLiteral("SETVAR [2] VAR=1 VAL=100~"));
}

TEST(ProjectFile, ReadersSayWhichFileAndWhy)
{
    QTemporaryDir dir;
    const QString short_file = dir.filePath(QStringLiteral("short.RVP"));
    ASSERT_TRUE(test::write_file_bytes(short_file, QByteArray(700, ' ')));
    PROJEKT_Typ studio;
    studio.Tag = QStringLiteral("KVL_");
    const QString other = dir.filePath(QStringLiteral("other.RVP"));
    ASSERT_TRUE(PROJEKT_Datei_schreiben(other, studio));
    PanelFiles files;
    ASSERT_TRUE(files.open(dir.path()));
    SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite 1"), 0, 0, 9000, 12000, 0);
    ASSERT_TRUE(files.append_page(page));
    // Taken from the record file itself, as the name on disk may differ in case.
    const QString pages = files.Datei_Seiten().path();

    // Each row pairs an error with the path and the words it is expected to contain, so a message
    // has to tell both which file failed and why.
    test::expect_file_reasons({
        {"missing project file", read_project_record(dir.filePath(QStringLiteral("none.RVP"))).error(),
         dir.filePath(QStringLiteral("none.RVP")), "nicht lesbar ("},
        {"truncated project record", read_project_record(short_file).error(), short_file,
         "zu kurz für Datensatz 1 (700 Bytes)"},
        {"other tag", PROJEKT_Datei_pruefen(other, QString()).error(), other, "keine Projektdatei"},
        {"page past the file", files.read_page(2).error(), pages, "kein Datensatz 2 (1 Sätze)"},
    });
    EXPECT_TRUE(files.read_page(1).ok());
}

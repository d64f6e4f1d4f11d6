// CompactFlash and disk transfer into temporary folders.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ini_file.h"
#include "common/ui/prompt.h"
#include "transfer/card_transfer.h"
#include "transfer/ui/card_transfer_window.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// Sorted with regard to case, so capitals come before small letters: "START.mac" stands before
// "other.kvl".
QStringList names_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A project folder with the files of device 12, a card folder and a program folder.
struct CardFixture {
    QTemporaryDir project;
    QTemporaryDir card;
    test::ProgramFolder pf;
    QString card_folder;
    // One name for each kind of file the transfer meets. The order counts, because a transfer that
    // fails partway leaves the entries before the failure on the card.
    const QStringList list = {"12_1.out", "12_START.mac", "12_pic.bmp", "12_VARI.DAT", "12_3.in"};

    CardFixture()
    {
        // The content repeats the source name, so a file on the card can be traced back to the
        // project file it came from.
        for (const QString& n : list)
            test::write_file_bytes(project.filePath(n), ("content of " + n).toUtf8());
        card_folder = card.path();
        // Emptied in advance, so a value found later by stored() can only have been written during
        // the test.
        pf.set_ini("PROG_SUB_PATH", "HDD_CF_Transfer", "");
    }
    QString stored() const
    {
        ini_forget(pf.ini_file());
        return INI_lesen(pf.ini_file(), "PROG_SUB_PATH", "HDD_CF_Transfer");
    }
};

} // namespace

TEST(MaintenanceCardTransfer, CopiesTheFilesWithoutPrefixAndStoresTheFolder)
{
    CardFixture f;
    ASSERT_TRUE(f.pf.ok());
    // This file has the name that 12_1.out gets on the card and must be overwritten; other.kvl
    // belongs to no transferred file and must survive.
    test::write_file_bytes(f.card.filePath("1.out"), "old card copy");
    test::write_file_bytes(f.card.filePath("other.kvl"), "project");
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message("Transfer erfolgreich abgeschlossen !");
    ScopedResponder guard(script);
    {
        // The window lives in an inner block, so it is closed and destroyed before the card and
        // the stored folder are examined.
        KVL_Studio_TransferHDD w(12, f.project.path(), f.list, f.card_folder, f.pf.ini_file());
        w.show();
        EXPECT_EQ(w.windowTitle(), "CompactFlash oder HDD Transfer");
        EXPECT_EQ(w.folder(), f.card.path());
        EXPECT_EQ(w.FileList()->count(), 2);
        QTest::mouseClick(w.TransferStarten(), Qt::LeftButton);
        // The bar counts the entries of the list, not the copies: 12_pic.bmp does not reach the
        // card, yet the bar ends at 5 of 5.
        EXPECT_EQ(w.ProgressBarTransfer()->maximum(), 5);
        EXPECT_EQ(w.ProgressBarTransfer()->value(), 5);
        EXPECT_EQ(w.Abbrechen()->text(), QString::fromUtf8("Schließen"));
        QStringList shown;
        for (int i = 0; i < w.FileList()->count(); ++i)
            shown << w.FileList()->item(i)->text();
        // The window sorts without regard to case, so other.kvl comes before START.mac here,
        // unlike in names_in.
        EXPECT_EQ(shown, (QStringList{"1.out", "other.kvl", "START.mac", "VARI.DAT"})); // no ".in" in the list
        QTest::mouseClick(w.Abbrechen(), Qt::LeftButton);
    }
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    // 3.in is on the card although the window's list leaves it out, and the picture was not
    // copied.
    EXPECT_EQ(names_in(f.card.path()), (QStringList{"1.out", "3.in", "START.mac", "VARI.DAT", "other.kvl"}));
    EXPECT_EQ(test::read_file_bytes(f.card.filePath("1.out")), "content of 12_1.out");
    EXPECT_EQ(test::read_file_bytes(f.card.filePath("3.in")), "content of 12_3.in");
    EXPECT_EQ(f.card_folder, f.card.path());
    EXPECT_EQ(f.stored(), f.card.path());
}

TEST(MaintenanceCardTransfer, FailedCopiesOfferARepeatAndStoreNothing)
{
    CardFixture f;
    ASSERT_TRUE(f.pf.ok());
    // A target folder without write bits (refused also for root), then a missing source.
    QFile::setPermissions(f.card.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    auto script = std::make_shared<ScriptedResponder>();
    // Both attempts fail, each for its own reason, and each must report it.
    script->expect_message("Transfer fehlerhaft !").expect_message("Transfer fehlerhaft !");
    ScopedResponder guard(script);
    {
        KVL_Studio_TransferHDD w(12, f.project.path(), f.list, f.card_folder, f.pf.ini_file());
        w.show();
        QTest::mouseClick(w.TransferStarten(), Qt::LeftButton);
        // After a failure the start button offers the repeat, while the other button keeps its
        // cancel text instead of changing to the closing one.
        EXPECT_EQ(w.TransferStarten()->text(), "Transfer wiederholen");
        EXPECT_EQ(w.Abbrechen()->text(), "Abbrechen");

        // With the write bits back, the second attempt can fail only because of the missing
        // source.
        QFile::setPermissions(f.card.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // This is the fourth of the five entries: 1.out and START.mac are copied before it, and
        // 3.in behind it is no longer reached.
        QFile::remove(f.project.filePath("12_VARI.DAT"));
        QTest::mouseClick(w.TransferStarten(), Qt::LeftButton);
        EXPECT_FALSE(w.transfer_succeeded());
        w.reject();
    }
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    // The files before the missing one stay on the card.
    EXPECT_EQ(names_in(f.card.path()), (QStringList{"1.out", "START.mac"}));
    EXPECT_EQ(f.card_folder, f.card.path());
    // The folder is remembered only after a successful transfer, so the entry emptied by the
    // fixture is still empty.
    EXPECT_TRUE(f.stored().isEmpty());
}

TEST(MaintenanceCardTransfer, MarkingAndDeleting)
{
    CardFixture f;
    ASSERT_TRUE(f.pf.ok());
    // Of these four, keep.txt has an ending the window does not list, so it shows three rows and
    // even marking all of them cannot reach that file.
    for (const char* n : {"1.out", "2.MAC", "KVL_VARI.dat", "keep.txt"})
        test::write_file_bytes(f.card.filePath(n), "x");
    auto script = std::make_shared<ScriptedResponder>();
    // The answers belong to three clicks on the delete button: with nothing marked, then refused,
    // then confirmed.
    script->expect_message("Es wurden keine Dateien zum Löschen markiert !")
        .expect_question("Halt !!  Wirklich alle markierten Dateien löschen ?", QMessageBox::No)
        .expect_question("Halt !!  Wirklich alle markierten Dateien löschen ?", QMessageBox::Yes)
        .expect_message("Löschung(en) erfolgreich abgeschlossen !");
    ScopedResponder guard(script);
    KVL_Studio_TransferHDD w(12, f.project.path(), f.list, f.card_folder, f.pf.ini_file());
    w.show();
    ASSERT_EQ(w.FileList()->count(), 3);
    QTest::mouseClick(w.Delete_selected(), Qt::LeftButton);
    QTest::mouseClick(w.Select_all(), Qt::LeftButton);
    EXPECT_EQ(w.FileList()->selectedItems().size(), 3);
    QTest::mouseClick(w.Unselect_all(), Qt::LeftButton);
    EXPECT_TRUE(w.FileList()->selectedItems().isEmpty());
    // Rows 0 and 2 are 1.out and KVL_VARI.dat; leaving out the row between them shows that only
    // marked files go.
    w.FileList()->item(0)->setSelected(true);
    w.FileList()->item(2)->setSelected(true);
    QTest::mouseClick(w.Delete_selected(), Qt::LeftButton); // No
    EXPECT_EQ(names_in(f.card.path()).size(), 4);
    // Nothing is marked anew before this click: after the refusal the marking must still be there.
    QTest::mouseClick(w.Delete_selected(), Qt::LeftButton); // Yes
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(names_in(f.card.path()), (QStringList{"2.MAC", "keep.txt"}));
    // The list is read again after deleting, which leaves 2.MAC as its single row.
    EXPECT_EQ(w.FileList()->count(), 1);
}

TEST(MaintenanceCardTransfer, UnreadableVolumeReturnsToTheVolumeOfTheStart)
{
    CardFixture f;
    ASSERT_TRUE(f.pf.ok());
    QTemporaryDir stick;
    ASSERT_TRUE(stick.isValid());
    // The card folder lies under neither the stick nor the missing path, so the root entry is the
    // volume of the start. None of the entries has a device path.
    const QList<CardVolume> volumes = {
        {"/", "/", false},
        {stick.path(), "stick", true},
        {"/nonexistent-kvl-volume", "gone", true},
    };
    auto script = std::make_shared<ScriptedResponder>();
    // The first message belongs to choosing the missing volume, the second to the format button,
    // which ends in advice here without asking a question.
    script->expect_message("Zugriffsfehler bei gewähltem Laufwerk !")
        .expect_message("CompactFlash-Karten für Kavelo nur im -FAT- Format formatieren");
    ScopedResponder guard(script);
    KVL_Studio_TransferHDD w(12, f.project.path(), f.list, f.card_folder, f.pf.ini_file());
    w.set_volumes(volumes);
    w.show();
    EXPECT_EQ(w.DriveList()->currentIndex(), 0);
    EXPECT_FALSE(w.Win_FORMAT()->isVisible());
    w.DriveList()->setCurrentIndex(1); // a good removable volume
    EXPECT_TRUE(w.Win_FORMAT()->isVisible());
    EXPECT_EQ(w.folder(), stick.path());
    w.DriveList()->setCurrentIndex(2); // unreadable: back to the volume of the start
    // The selection goes back to position 0 and not to the stick at position 1, though that was
    // chosen just before.
    EXPECT_EQ(w.DriveList()->currentIndex(), 0);
    w.DriveList()->setCurrentIndex(1);
    QTest::mouseClick(w.Win_FORMAT(), Qt::LeftButton);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    w.reject();
}

TEST(MaintenanceCardTransfer, VolumesAndFilePattern)
{
    const QList<CardVolume> v = {{"/", "/", false}, {"/media/card", "card", true}, {"/media/cardreader", "r", true}};
    // The path lies under both "/" and "/media/card"; the longer match wins.
    EXPECT_EQ(volume_of(v, "/media/card/kvl"), 1);
    // The text "/media/card" also begins this path, but only whole folder names count, so the
    // result is 2 and not 1.
    EXPECT_EQ(volume_of(v, "/media/cardreader"), 2);
    EXPECT_EQ(volume_of(v, "/home/x"), 0);
    // With no volumes there is no position to give, hence -1.
    EXPECT_EQ(volume_of({}, "/home/x"), -1);
    EXPECT_FALSE(list_volumes().isEmpty());

    QTemporaryDir dir;
    // Capitals and small letters are mixed on purpose: endings are compared without regard to
    // case, and only the last one counts, so vari.dat.bak is left out.
    for (const char* n : {"a.MAC", "b.out", "c.Cml", "12_vari.DAT", "p.KVL", "3.in", "x.bmp", "vari.dat.bak"})
        test::write_file_bytes(dir.filePath(n), "x");
    EXPECT_EQ(card_files(dir.path()), (QStringList{"12_vari.DAT", "a.MAC", "b.out", "c.Cml", "p.KVL"}));
}

// A received project folder: a link to a file outside it in place of a system file, a name with
// line ends. Only the regular files go onto the card; the message names the others.
TEST(HostileCardCopy, LinksAndNamesWithControlCharactersStayOffTheCard)
{
    CardFixture f;
    ASSERT_TRUE(f.pf.ok());
    QTemporaryDir outside;
    ASSERT_TRUE(test::write_file_bytes(outside.filePath("id_rsa"), "PRIVATE KEY"));
    ASSERT_TRUE(QFile::remove(f.project.filePath("12_VARI.DAT")));
    // The link takes over a name from the transfer list, so following it would put the outside
    // file's content on the card.
    ASSERT_TRUE(QFile::link(outside.filePath("id_rsa"), f.project.filePath("12_VARI.DAT")));
    // The ending .mac is one that is otherwise copied, so the carriage returns alone keep this
    // file back.
    const QString crlf = QStringLiteral("12_a\rREBOOT[12]\r.mac");
    ASSERT_TRUE(test::write_file_bytes(f.project.filePath(crlf), "mac"));
    auto script = std::make_shared<ScriptedResponder>();
    // In the message each carriage return of the name appears as a backslash and an r, so the name
    // cannot break the text into extra lines.
    script->expect_message("Transfer abgeschlossen, bis auf folgende Dateien:\r\n\r\n"
                           "nicht übertragen (symbolische Verweise): 12_VARI.DAT\r\n"
                           "nicht übertragen (Steuerzeichen im Namen): 12_a\\rREBOOT[12]\\r.mac");
    ScopedResponder guard(script);
    {
        KVL_Studio_TransferHDD w(12, f.project.path(), f.list + QStringList{crlf}, f.card_folder, f.pf.ini_file());
        w.show();
        QTest::mouseClick(w.TransferStarten(), Qt::LeftButton);
        // Files that are held back do not make the transfer fail; it ends as a success with a list
        // of exceptions.
        EXPECT_TRUE(w.transfer_succeeded());
        w.reject();
    }
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(names_in(f.card.path()), (QStringList{"1.out", "3.in", "START.mac"}));
    // The linked file itself must be unchanged as well: nothing may be written through the link.
    EXPECT_EQ(test::read_file_bytes(outside.filePath("id_rsa")), "PRIVATE KEY");
}

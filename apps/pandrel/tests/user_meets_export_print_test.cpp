// What a user of the designer meets with copies, print-outs, exports and page positions: the
// scaled copy of the shipped demo keeps its studio project, a long print-out goes on to further
// pages, the HTML export makes every missing folder level and copies the applet's files in
// pieces, and the page dialog keeps a stored position it shows.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/project_files.h"
#include "common/tests/print_test_pdf.h"
#include "common/ui/prompt.h"
#include "designer/core/main_window_rules.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/export/ui/html_export_window.h"
#include "designer/export/ui/print_management.h"
#include "designer/export/ui/scaled_copy_window.h"
#include "designer/properties/ui/page_properties_dialog.h"
#include "designer/properties/ui/property_dialogs.h"
#include "pandrel_fixture.h"

using namespace kvl;
using kvl::test::on_next_modal;

namespace {

class UserMeetsCopiesAndPrints : public kvl::test::PandrelAssembled {
protected:
    static QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }
    // Kept for a person to look at when KVL_SHOT_DIR names a folder.
    static void keep(const QString& path, const QString& name)
    {
        const QString dir = qEnvironmentVariable("KVL_SHOT_DIR");
        if (dir.isEmpty())
            return;
        const QString target = QDir(dir).filePath(name);
        if (QFileInfo(path).isDir())
            test::copy_tree(path, target);
        else {
            QFile::remove(target);
            QFile::copy(path, target);
        }
    }
};

} // namespace

// "Projekt exportieren" to its default folder inside the demo's folder: the copy names the same
// studio project, so it opens from the menu and at start-up without a message, with the systems.
TEST_F(UserMeetsCopiesAndPrints, TheScaledCopyOfTheShippedDemoKeepsItsStudioProject)
{
    const QString panel = copy_shipped_demo();
    ASSERT_TRUE(QDir::isRelativePath(read_project_record(panel)->StudioRef));
    ASSERT_TRUE(start({panel}));
    const size_t systems = program->state().Studio_Systeme.size();
    ASSERT_GT(systems, 1u);

    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Export erfolgreich abgeschlossen !"));
    ScopedResponder guard(script);
    bool shown = false;
    QString destination;
    on_next_modal<RVPExport_Mainform>(
        [&](RVPExport_Mainform* d) {
            destination = d->dest_path()->text();
            QSignalSpy done(d, &RVPExport_Mainform::copy_finished);
            QTest::mouseClick(d->convert_butt(), Qt::LeftButton);
            EXPECT_TRUE(done.wait(20000));
            d->reject();
        },
        &shown);
    program->frame().run(DesignerCommand::ProjektExportieren);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(canonical(destination), canonical(QDir(folder.projects_folder()).filePath(QStringLiteral("Demo -RVP-/Export -RVP-"))));
    const QString copy = QDir(destination).filePath(QStringLiteral("RVP_PROJECT.RVP"));
    const QString studio = QDir(folder.projects_folder()).filePath(QStringLiteral("Demo/Demo.KVL"));
    // Still relative, counted from the copy's folder.
    EXPECT_EQ(read_project_record(copy)->StudioRef, QStringLiteral("../../Demo/Demo.KVL"));
    // The original keeps its own.
    EXPECT_EQ(read_project_record(panel)->StudioRef, QStringLiteral("../Demo/Demo.KVL"));

    // Opened from the menu: no "ist keine Kavelo Projektdatei", the reference shown.
    program->frame().Projektdatei_Vorgabe = copy;
    program->frame().run(DesignerCommand::Oeffnen);
    ASSERT_TRUE(program->state().project_open());
    EXPECT_EQ(canonical(program->state().Pfad_Projekt), canonical(destination));
    EXPECT_EQ(canonical(program->state().studio_reference()), canonical(studio));
    EXPECT_EQ(program->frame().PROJEKT_StudioRef()->text(), QStringLiteral("Demo"));

    keep(folder.projects_folder(), QStringLiteral("Projekte"));
    // Started with the copy: the systems are there.
    ASSERT_TRUE(start({copy}));
    ASSERT_TRUE(program->state().project_open());
    EXPECT_EQ(program->state().Studio_Systeme.size(), systems);
    EXPECT_EQ(program->frame().PROJEKT_StudioRef()->text(), QStringLiteral("Demo"));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// Druck-Management with 40 popups ticked: the text is longer than a page in both orientations;
// every one of its lines is in the PDF, in order, and inside the paper.
TEST_F(UserMeetsCopiesAndPrints, ALongPrintOutHasEveryLineInBothOrientations)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    PandrelState& st = program->state();
    for (int i = 1; i <= 40; ++i) {
        SEITE_Typ p = SEITE_Typ::created(0, QStringLiteral("PP"), QStringLiteral("Fenster%1").arg(i), 0, 0, 3000, 4500, 0);
        ASSERT_TRUE(st.Dateien.append_page(p));
    }
    QTemporaryDir out;
    QString text;
    bool shown = false;
    std::map<qint16, bool> printed;
    on_next_modal<Design_Print_Management>(
        [&](Design_Print_Management* d) {
            d->Backgrd_Page()->setCurrentIndex(1);
            for (int i = 0; i < d->Popup_List()->count(); ++i)
                d->Popup_List()->item(i)->setCheckState(Qt::Checked);
            text = d->TextBox_DN()->toPlainText();
            for (const qint16 orientation : {qint16(1), qint16(2)}) {
                Druck_Einstellungen einst;
                einst.Drucker = 0;
                einst.Ausrichtung = orientation;
                einst.Rand_links = 10;
                einst.Rand_oben = 10;
                einst.Pdf_Datei = out.filePath(QStringLiteral("druck%1.pdf").arg(orientation));
                printed[orientation] = d->Design_drucken(einst);
            }
            d->reject();
        },
        &shown);
    program->frame().run(DesignerCommand::DruckManagement);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(text.contains(QStringLiteral("POPUP's"))) << text.toStdString();
    ASSERT_TRUE(text.contains(QStringLiteral("Fenster40"))) << text.toStdString();

    QStringList expected;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.simplified().isEmpty())
            expected << line.simplified();
    for (const qint16 orientation : {qint16(1), qint16(2)}) {
        SCOPED_TRACE(orientation);
        ASSERT_TRUE(printed[orientation]);
        const QString pdf = out.filePath(QStringLiteral("druck%1.pdf").arg(orientation));
        keep(pdf, QStringLiteral("druck%1.pdf").arg(orientation));
        EXPECT_GE(test::pdf_page_count(pdf), 2);
        QStringList got;
        for (const QString& line : test::pdf_text(pdf).split(QRegularExpression(QStringLiteral("[\n\f]"))))
            got << line.simplified();
        qsizetype at = 0;
        for (const QString& line : expected) {
            const qsizetype found = got.indexOf(line, at);
            EXPECT_GE(found, 0) << line.toStdString();
            if (found >= 0)
                at = found + 1;
        }
        const double paper_height = orientation == 1 ? 297 : 210;
        for (const test::PdfWord& w : test::pdf_words(pdf))
            EXPECT_LE(w.y2, paper_height + 0.01) << w.text.toStdString();
    }
}

// The HTML export to a typed destination two levels deep makes both levels, with the HTTP
// sub-folder and without; a level that cannot be made is the one the message names.
TEST_F(UserMeetsCopiesAndPrints, TheHtmlExportMakesEveryMissingLevel)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QDir(folder.path()).filePath(QStringLiteral("RVP_Java"))));
    ASSERT_TRUE(start({panel}));
    QTemporaryDir out;
    const QString blocker = out.filePath(QStringLiteral("Datei"));
    ASSERT_TRUE(test::write_file_bytes(blocker, "x"));
    auto script = std::make_shared<ScriptedResponder>();
    ScopedResponder guard(script);
    const struct {
        const char* typed;
        bool sub_dir;
        const char* written; // the start page's folder; "" when refused
        QString named;       // the level the message names
    } cases[] = {
        {"Kunde A/Web", true, "Kunde A/Web/HTTP", {}},
        {"Kunde B/Web", false, "Kunde B/Web", {}},
        {"Datei/Web", true, "", blocker},
        {"Datei/Web", false, "", blocker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = out.filePath(QLatin1String(c.typed));
        if (!c.named.isEmpty())
            script->expect_message(QStringLiteral("Zuweisungsfehler: Quell- und Zielpfad\r\n") +
                                   QDir::toNativeSeparators(c.named) + QStringLiteral(": kann nicht angelegt werden ("));
        bool shown = false, ftp_offered = false;
        on_next_modal<RVPtoJava_Mainform>(
            [&](RVPtoJava_Mainform* d) {
                d->Check_SubDir()->setChecked(c.sub_dir);
                d->dest_path()->setText(typed);
                QSignalSpy done(d, &RVPtoJava_Mainform::export_finished);
                QTest::mouseClick(d->convert_butt(), Qt::LeftButton);
                EXPECT_TRUE(done.count() > 0 || done.wait(20000));
                ftp_offered = d->FTP_Transfer()->isEnabled();
                d->reject();
            },
            &shown);
        program->frame().run(DesignerCommand::HtmlExport);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
        if (*c.written) {
            EXPECT_TRUE(ftp_offered);
            EXPECT_TRUE(QFileInfo(QDir(out.filePath(QLatin1String(c.written))).filePath(QStringLiteral("index.htm"))).isFile());
        } else {
            EXPECT_FALSE(ftp_offered);
            EXPECT_EQ(test::read_file_bytes(blocker), QByteArray("x"));
        }
    }
}

// A page stored at -1920 px from the top and 1510 twips (100.67 px) from the left: ok with the
// fields untouched writes both back as stored; typed values, a minus among them, are stored.
TEST_F(UserMeetsCopiesAndPrints, ThePageDialogShowsAndKeepsAPositionOfMinus1920)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    PandrelState& st = program->state();
    const qint32 id = st.PROJEKT_Daten.StartPage;
    Result<SEITE_Typ> page = st.Dateien.read_page(id);
    ASSERT_TRUE(page);
    page->Top = -1920.f * kTwipsPerPixel;
    page->Left = 1510.f;
    ASSERT_TRUE(st.Dateien.write_page(*page));
    const SEITE_Typ before = *page;

    const auto with_dialog = [&](const std::function<void(Design_Page_Eigenschaften*)>& act) {
        bool shown = false;
        on_next_modal<Design_Page_Eigenschaften>(
            [&](Design_Page_Eigenschaften* d) {
                act(d);
                QTest::mouseClick(d->ok_button(), Qt::LeftButton);
            },
            &shown);
        program->properties().page_properties(QStringLiteral("PA%1").arg(id));
        EXPECT_TRUE(shown);
    };
    QString shown_top;
    with_dialog([&](Design_Page_Eigenschaften* d) { shown_top = d->Resolution(3)->text(); });
    EXPECT_EQ(shown_top, QStringLiteral("-1920")); // the stored value whole
    Result<SEITE_Typ> after = st.Dateien.read_page(id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Top, before.Top);
    EXPECT_EQ(after->Left, before.Left);
    EXPECT_EQ(after->Width, before.Width);
    EXPECT_EQ(after->Height, before.Height);
    EXPECT_EQ(after->BackColor, before.BackColor);
    EXPECT_EQ(after->Display, before.Display);
    EXPECT_EQ(after->Name, before.Name);

    // Typed values are stored.
    with_dialog([&](Design_Page_Eigenschaften* d) {
        for (int i : {2, 3}) {
            d->Resolution(i)->setFocus();
            d->Resolution(i)->selectAll();
            QTest::keyClicks(d->Resolution(i), i == 3 ? QStringLiteral("-40") : QStringLiteral("-1920"));
        }
    });
    after = st.Dateien.read_page(id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Top, -40.f * kTwipsPerPixel);
    EXPECT_EQ(after->Left, -1920.f * kTwipsPerPixel);
    EXPECT_EQ(after->Width, before.Width);
}

// The HTML export copies the applet's files in pieces: a file at the bound of its kind arrives whole
// while memory stays flat; one byte more, and a 3 GiB file, are refused by name and not written.
TEST_F(UserMeetsCopiesAndPrints, TheHtmlExportCopiesTheAppletFilesInPieces)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    const QString applet = QDir(folder.path()).filePath(QStringLiteral("RVP_Java"));
    ASSERT_TRUE(QDir().mkpath(applet));
    const QString jar = QDir(applet).filePath(QStringLiteral("RVPClass.jar"));
    const qint64 bound = project_file_bound(QStringLiteral("RVPClass.jar"));
    ASSERT_TRUE(start({panel}));
    QTemporaryDir out;
    const struct {
        qint64 size;
        bool copied;
    } cases[] = {{bound, true}, {bound + 1, false}, {3LL * 1024 * 1024 * 1024, false}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        {
            QFile f(jar);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(c.size));
        }
        const QString destination = out.filePath(QStringLiteral("Web %1").arg(++round));
        auto script = std::make_shared<ScriptedResponder>();
        if (!c.copied)
            script->expect_message(QStringLiteral("Dateikopierungs-Fehler\r\n") + QDir::toNativeSeparators(jar) +
                                   QStringLiteral(": die Datei ist zu groß (%1 Bytes; höchstens %2)").arg(c.size).arg(bound));
        ScopedResponder guard(script);
        test::PeakMemory memory;
        bool shown = false;
        on_next_modal<RVPtoJava_Mainform>(
            [&](RVPtoJava_Mainform* d) {
                d->Check_SubDir()->setChecked(false);
                d->dest_path()->setText(destination);
                QSignalSpy done(d, &RVPtoJava_Mainform::export_finished);
                QTest::mouseClick(d->convert_butt(), Qt::LeftButton);
                EXPECT_TRUE(done.count() > 0 || done.wait(20000));
                d->reject();
            },
            &shown);
        program->frame().run(DesignerCommand::HtmlExport);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
        EXPECT_LT(memory.growth(), 32 * 1024 * 1024);
        const QFileInfo copy(QDir(destination).filePath(QStringLiteral("RVPClass.jar")));
        EXPECT_EQ(copy.exists(), c.copied);
        if (c.copied) {
            EXPECT_EQ(copy.size(), bound);
        }
    }
}

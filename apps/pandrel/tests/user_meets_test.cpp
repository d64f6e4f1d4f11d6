// What a user of the designer meets at the edges: the failed upload's text, the print-out on
// paper, the shipped demo in a moved program folder, refused projects and the recent list, the
// command tooltip, the slider table's header and an export size of 0.
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include "common/tests/print_test_pdf.h"
#include "common/ui/prompt.h"
#include "designer/core/element_operating.h"
#include "designer/core/main_window_rules.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/tooltip_window.h"
#include "designer/export/ui/designer_exports.h"
#include "designer/export/ui/html_export_window.h"
#include "designer/export/ui/print_management.h"
#include "designer/export/ui/upload_window.h"
#include "designer/properties/ui/property_dialogs.h"
#include "designer/properties/ui/slider_properties_dialog.h"
#include "studio/core/project_commands.h"
#include "pandrel_fixture.h"

using namespace kvl;
using kvl::test::wait_until;

namespace {

// Screenshots for a person: saved when KVL_SHOT_DIR names a folder.
void keep_shot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("KVL_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png")));
}

// Where a word-wrapped or multi-line label's text ends below its contents' top, with the ink
// of its last line (descenders and underscores reach below the font's descent).
int text_bottom(const QLabel* l)
{
    const QFontMetrics fm(l->font());
    const QRect cr = l->contentsRect();
    const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect block = fm.boundingRect(QRect(0, 0, cr.width(), 100000), flags, l->text());
    const QString last = l->text().split(QLatin1Char('\n')).last();
    const int ink_below_descent = std::max(0, fm.tightBoundingRect(last).bottom() + 1 - fm.descent());
    int top = 0; // the block's place in the contents, by the vertical alignment
    if (l->alignment() & Qt::AlignVCenter)
        top = (cr.height() - block.height()) / 2;
    else if (l->alignment() & Qt::AlignBottom)
        top = cr.height() - block.height();
    return top + block.height() + ink_below_descent;
}

class UserMeetsDesigner : public kvl::test::PandrelAssembled {
protected:
    QStringList recent() const
    {
        return read_recent_files(program->state().INI_Datei, kDesignerRecentSection);
    }
};

} // namespace

// The panel transfer to a panel that refuses the connection: the window grows until its red
// text shows every line, the files that did not arrive included.
TEST_F(UserMeetsDesigner, TheFailedUploadShowsItsWholeText)
{
    if (!ftp_port_closed())
        GTEST_SKIP() << "something listens on port 21";
    const QString panel = copy_demo_refusing_panel();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    bool measured = false;
    QString status;
    int needed = 0, shown = 0, lines = 0;
    QRect label_in_window, window_rect;
    program->exports().ftp_windows().on_upload_shown = [&](FTP_Dummy& w) {
        QObject::connect(&w.machine(), &AutoUpload::done, &w, [&] {
            QTimer::singleShot(0, &w, [&] {
                QLabel* s = w.Transfer_Label();
                status = s->text();
                needed = text_bottom(s);
                shown = s->contentsRect().height();
                lines = needed / QFontMetrics(s->font()).lineSpacing();
                label_in_window = s->geometry();
                window_rect = w.rect();
                measured = true;
                keep_shot(&w, "upload_failed");
                w.Cancel_FTP()->click();
            });
        });
    };
    program->frame().run(DesignerCommand::TransferVoll);
    ASSERT_TRUE(measured);
    ASSERT_TRUE(status.contains(QStringLiteral("Nicht übertragen: "))) << status.toStdString();
    EXPECT_GE(lines, 4) << status.toStdString();
    EXPECT_GE(shown, needed) << status.toStdString();
    EXPECT_TRUE(window_rect.contains(label_in_window));
}

// A page of 800 x 600 on A4 portrait with margins of 10 mm: fitted to the printable width less
// 10 mm from the left margin, it ends at the paper's edge and not past it.
TEST_F(UserMeetsDesigner, APrintOutEndsInsideThePrintableArea)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    PandrelState& st = program->state();
    // A dark page shows where the picture ends.
    Result<SEITE_Typ> page = st.Dateien.read_page(st.PROJEKT_Daten.StartPage);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->Width, 12000.f);
    page->BackColor = 0x800000; // dark blue (BGR)
    ASSERT_TRUE(st.Dateien.write_page(*page));

    QTemporaryDir out;
    Druck_Einstellungen einst;
    einst.Drucker = 0;
    einst.Ausrichtung = 1;
    einst.Rand_links = 10;
    einst.Rand_oben = 10;
    einst.Pdf_Datei = out.filePath(QStringLiteral("druck.pdf"));
    bool printed = false, shown = false;
    test::on_next_modal<Design_Print_Management>(
        [&](Design_Print_Management* d) {
            d->Backgrd_Page()->setCurrentIndex(1);
            printed = d->Design_drucken(einst);
            keep_shot(d, "print_management");
            d->reject();
        },
        &shown);
    program->frame().run(DesignerCommand::DruckManagement);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(printed);

    // The page at 1 pixel per millimetre: the rightmost dark column.
    const QImage image = test::pdf_page_image(einst.Pdf_Datei, QStringLiteral("25.4"));
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), 210);
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
    EXPECT_NEAR(left, 10, 1);
    // 210 mm of paper, 10 mm left margin, 200 mm of picture: the page ends at 210 mm.
    EXPECT_NEAR(right + 1, 210, 1);
}

// The shipped demo panel names its reference relative to its own folder: copied elsewhere with
// the studio demo beside it, it loads the copy's reference, and opening it keeps it relative.
TEST_F(UserMeetsDesigner, TheShippedDemoFindsItsReferenceWhereverTheProgramFolderIs)
{
    const QString panel = copy_shipped_demo();
    const QString stored = read_project_record(panel)->StudioRef;
    EXPECT_TRUE(QDir::isRelativePath(stored)) << stored.toStdString();
    ASSERT_TRUE(start({panel}));
    PandrelState& st = program->state();
    ASSERT_TRUE(st.project_open());
    const QString copy = QDir(folder.projects_folder()).filePath(QStringLiteral("Demo/Demo.KVL"));
    const QString loaded = QDir(st.Pfad_Projekt).absoluteFilePath(st.PROJEKT_Daten.StudioRef);
    EXPECT_EQ(QFileInfo(loaded).canonicalFilePath(), QFileInfo(copy).canonicalFilePath());
    EXPECT_EQ(program->frame().PROJEKT_StudioRef()->text(), QStringLiteral("Demo"));
    EXPECT_GT(st.Studio_Systeme.size(), 1u);
    EXPECT_EQ(read_project_record(panel)->StudioRef, stored);
}

// A panel project whose page file is past the format's limit is refused: it does not enter the
// recent list, while one that opens does.
TEST_F(UserMeetsDesigner, AProjectRefusedAsTooBigStaysOutOfTheRecentList)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    const QString big_folder = QDir(folder.projects_folder()).filePath(QStringLiteral("Gross -RVP-"));
    ASSERT_TRUE(test::copy_tree(QFileInfo(panel).absolutePath(), big_folder));
    const QString big = QDir(big_folder).filePath(PanelFiles::kProjectFile);
    {
        QFile pages(QDir(big_folder).filePath(PanelFiles::kPageFile)); // sparse: nothing on disk
        ASSERT_TRUE(pages.open(QIODevice::ReadWrite));
        ASSERT_TRUE(pages.resize(qint64(SEITE_Typ::kSize) * 40000));
    }
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("zu groß"));
    ScopedResponder guard(script);
    ASSERT_TRUE(start({big}));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_FALSE(program->state().project_open());
    EXPECT_FALSE(recent().contains(big)) << recent().join(QLatin1Char('|')).toStdString();

    // From the menu: the refused one stays out, the one that opens enters.
    script->expect_message(QStringLiteral("zu groß"));
    program->frame().Projektdatei_Vorgabe = big;
    program->frame().run(DesignerCommand::Oeffnen);
    EXPECT_FALSE(recent().contains(big));
    program->frame().Projektdatei_Vorgabe = panel;
    program->frame().run(DesignerCommand::Oeffnen);
    ASSERT_TRUE(program->state().project_open());
    EXPECT_EQ(recent().value(0), panel);
    EXPECT_FALSE(recent().contains(big));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// The command tooltip of a button shows its last line whole, underscores included.
TEST_F(UserMeetsDesigner, TheCommandTooltipShowsItsLastLineWhole)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    TASTE_Typ t;
    t.Command[0] = QStringLiteral("OFF [1:1] 1~");
    t.Command[1] = QStringLiteral("SEND_COMMAND [12] S_C~");
    program->pages().tooltip(); // the window is made on first use
    frmToolTip* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmToolTip*>(w))
            tip = f;
    ASSERT_TRUE(tip);
    tip->show_tip(button_command_tooltip(t), QPoint(100, 100));
    ASSERT_TRUE(tip->isVisible());
    keep_shot(tip, "command_tooltip");
    QLabel* l = tip->Label1();
    EXPECT_EQ(l->text().count(QLatin1Char('\n')), 1);
    EXPECT_GE(l->contentsRect().height(), text_bottom(l));
    EXPECT_GE(l->contentsRect().width(), QFontMetrics(l->font()).boundingRect(QRect(), 0, l->text()).width());
    EXPECT_TRUE(tip->rect().contains(l->geometry()));
}

// The slider dialog's value table shows "Regler-Wert" whole, also with a command cell active.
TEST_F(UserMeetsDesigner, TheSliderTableShowsItsWholeHeader)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    bool shown = false;
    QString caption;
    int left = -1, right = 0, viewport = 0;
    test::on_next_modal<Design_Leveler_Eigenschaften>(
        [&](Design_Leveler_Eigenschaften* d) {
            QTableWidget* t = d->Tabelle();
            t->setCurrentCell(25, 1);
            t->setFocus();
            QApplication::processEvents();
            keep_shot(d, "slider_properties");
            QHeaderView* h = t->horizontalHeader();
            caption = t->horizontalHeaderItem(0)->text();
            left = h->sectionViewportPosition(0);
            QFont bold = h->font();
            bold.setBold(true);
            right = left + QFontMetrics(bold).horizontalAdvance(caption);
            viewport = h->viewport()->width();
            d->reject();
        },
        &shown);
    program->properties().slider_properties(1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(caption, QStringLiteral("Regler-Wert"));
    EXPECT_EQ(left, 0);
    EXPECT_LE(right, viewport);
}

// "0" as the new width of the HTML export is refused with a message naming the field; nothing
// is exported.
TEST_F(UserMeetsDesigner, AnExportSizeOfZeroIsRefusedNamingTheField)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    QTemporaryDir out;
    auto script = std::make_shared<ScriptedResponder>();
    ScopedResponder guard(script);
    const struct {
        const char* h;
        const char* v;
        const char* named;
    } cases[] = {{"0", "", "Startseite Horz."}, {"400", "0", "Startseite Vert."}};
    for (const auto& c : cases) {
        script->expect_message(QLatin1String(c.named));
        bool shown = false, button_back = false;
        QStringList written;
        test::on_next_modal<RVPtoJava_Mainform>(
            [&](RVPtoJava_Mainform* d) {
                d->dest_path()->setText(out.path());
                SizeRatioFields& s = d->sizes();
                s.new_H_Pixel()->setFocus();
                s.new_H_Pixel()->setText(QLatin1String(c.h));
                if (*c.v) {
                    s.leave_h();
                    s.new_V_Pixel()->setFocus();
                    s.new_V_Pixel()->setText(QLatin1String(c.v));
                }
                d->convert_butt()->click();
                button_back = d->convert_butt()->isEnabled();
                written = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
                d->reject();
            },
            &shown);
        program->frame().run(DesignerCommand::HtmlExport);
        ASSERT_TRUE(shown) << c.named;
        EXPECT_TRUE(script->all_used()) << c.named << ": " << script->unused().toStdString();
        EXPECT_TRUE(button_back) << c.named;
        EXPECT_TRUE(written.isEmpty()) << c.named << ": " << written.join(QLatin1Char(' ')).toStdString();
    }
}

/*
 * Prints projects into PDF files and reads text, word positions, images and page size back to
 * check the print-out. The fixture sets up a temporary program folder with the device catalogue
 * and a project folder, and its KorvexState carries paths, print settings and systems into
 * PROJECT_Daten_drucken. Port names come from small files that the tests write into the project
 * folder before printing. The later tests go through print_project and the studio's menu; there
 * the code that drives the modal dialog and the scripted answers must be in place before the call
 * that opens the dialog.
 */
#include "common/tests/print_test_pdf.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "common/language.h"
#include "studio/core/korvex_state.h"
#include "studio/core/project_file.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"
#include "studio/core/ui/project_print.h"
#include "testing/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kvl;
using kvl::test::find_word;
using kvl::test::pdf_words;

namespace {

// Record 1 of a port file: maker at 0, model at 63, kind tag at 195.
void write_port_file(const QString& path, const QByteArray& maker, const QByteArray& model, const QByteArray& tag)
{
    // Blanks fill the whole record first, and each replacement then swaps as many bytes as it
    // inserts, so the length stays 273 and the offsets hold. The tag must have four characters for
    // that.
    QByteArray rec(273, ' ');
    rec.replace(0, maker.size(), maker);
    rec.replace(63, model.size(), model);
    rec.replace(195, 4, tag);
    // A failed ASSERT leaves only this helper; the calling test carries on and is still reported
    // as failed.
    ASSERT_TRUE(test::write_file_bytes(path, rec));
}

SYS_Datensatz system(qint16 katalog, qint16 dev, const QString& name, const QString& id)
{
    SYS_Datensatz s;
    s.Katalog_Nr = katalog;
    s.DevNr = dev;
    s.Name = name;
    s.Dev_ID = id;
    s.IP = QStringLiteral("192.168.1.%1").arg(dev);
    s.MASK = QStringLiteral("255.255.255.0");
    s.GATE = QStringLiteral("192.168.1.1");
    s.Cascade_IP = QStringLiteral("192.168.1.%1").arg(dev + 1);
    return s;
}

class ProjectPrintTest : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so the tests can rely on the
    // folders and the catalogue copy.
    void SetUp() override
    {
        app = dir.filePath(QStringLiteral("prog"));
        project = dir.filePath(QStringLiteral("Projekte/Test"));
        ASSERT_TRUE(QDir().mkpath(app));
        ASSERT_TRUE(QDir().mkpath(project));
        ASSERT_TRUE(QFile::copy(kvl::test::data_source_dir() + QStringLiteral("/KVL_Geraete.INI"),
                                QDir(app).filePath(QStringLiteral("KVL_Geraete.INI"))));
        st.App_Pfad = app;
        st.Studio_Opt.DEV = QStringLiteral("KVL_Geraete.INI");
        st.Prog_Pfad.Projekt_Ordner = project;

        // An A4 page upright with margins of 10 mm, written straight to pdf() without a dialog.
        // The positions expected in the tests are worked out from these numbers.
        st.Druck_Einst.Drucker = 0;
        st.Druck_Einst.Ausrichtung = 1;
        st.Druck_Einst.Breite = 210;
        st.Druck_Einst.Hoehe = 297;
        st.Druck_Einst.Rand_oben = 10;
        st.Druck_Einst.Rand_links = 10;
        st.Druck_Einst.Pdf_Datei = pdf();

        // The content does not matter; the tests only count how many images reach the PDF.
        logo = QImage(40, 16, QImage::Format_RGB32);
        logo.fill(Qt::blue);
    }

    // A C1 controller (RS-232, IR, relays, TCP), a network box by DHCP and a removed system.
    void two_systems()
    {
        SYS_Datensatz a = system(1, 5, QStringLiteral("Wohnzimmer"), QStringLiteral("KVLC1"));
        // The first three clients differ in address and port, so the print-out shows whether the
        // TCP ports 10, 11 and 12 take them in this order.
        a.Client_IP = {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3"), QString(),
                       QString()};
        a.Client_Port = {23, 4000, 8080, 23, 23};
        st.projekt.append(a);
        // Stands between the two live systems, so the listing has to step over it and not merely
        // stop early.
        SYS_Datensatz gone = system(1, 9, QStringLiteral("Entfernt"), QStringLiteral("KVLC1"));
        gone.Geloescht = 1;
        st.projekt.append(gone);
        SYS_Datensatz b = system(3, 7, QStringLiteral("Keller Box"), QStringLiteral("KVLNETBOX"));
        b.DHCP = 1;
        st.projekt.append(b);
        // The name is made of device number and port number: 5_1 is port 1 of device 5. The
        // upper-case extension of 5_5 must be found as well.
        write_port_file(QDir(project).filePath(QStringLiteral("5_1.out")), "Sony", "VPL-HW45", "RSC_");
        write_port_file(QDir(project).filePath(QStringLiteral("5_5.OUT")), "Samsung", "UE55", "IRC_");
        write_port_file(QDir(project).filePath(QStringLiteral("5_10.out")), "Denon", "AVR-X", "RSC_");
        // A relay port prints a fixed text, so the maker and model given here must not appear in
        // the list.
        write_port_file(QDir(project).filePath(QStringLiteral("5_9.out")), "Relais", "R", "REL_");
        write_port_file(QDir(project).filePath(QStringLiteral("5_2.out")), "Falsch", "IR", "IRC_"); // wrong tag
    }

    QString pdf() const { return dir.filePath(QStringLiteral("projekt.pdf")); }
    // Reads the PDF anew on each call, so it reflects the latest print-out.
    QStringList lines() const
    {
        return kvl::test::pdf_text(pdf()).split(QLatin1Char('\n'));
    }
    // The line of the print-out containing all of the words, blanks squeezed.
    QString line_with(const QStringList& words) const
    {
        // The first match wins and words match as plain substrings, so a key has to be specific
        // enough: "1 TCP" would also fit a line with "11 TCP". Without a match the result is
        // empty, and the comparison in the test fails.
        for (const QString& l : lines()) {
            bool all = true;
            for (const QString& w : words)
                all = all && l.contains(w);
            if (all)
                return l.simplified();
        }
        return {};
    }

    QTemporaryDir dir;
    QString app, project;
    KorvexState st;
    QImage logo;
};

} // namespace

TEST_F(ProjectPrintTest, ListsEverySystemWithItsNetworkDataAndPorts)
{
    two_systems();
    // The outer blanks of the project name are part of the test: the heading is expected to show
    // it followed by the page number.
    ASSERT_TRUE(PROJECT_Daten_drucken(st, QStringLiteral("  Testprojekt "), logo, nullptr));
    const QString all = kvl::test::pdf_text(pdf());
    EXPECT_TRUE(all.contains(QStringLiteral("Kavelo Studio Projekt")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Testprojekt\\s+\\(Seite 1\\)")).match(all).hasMatch());
    EXPECT_EQ(line_with({QStringLiteral("NAME")}), QStringLiteral("Nr : NAME IP MASK GATEWAY CASCADE ID"));

    EXPECT_EQ(line_with({QStringLiteral("Wohnzimmer")}), QStringLiteral("5 Wohnzimmer"));
    EXPECT_EQ(line_with({QStringLiteral("192.168.1.5")}),
              QStringLiteral("192.168.1.5 255.255.255.0 192.168.1.1 192.168.1.6 KVLC1"));
    // Expected lines per port. Number and kind form the key, since a port without a usable file
    // has nothing else to be found by.
    struct Port {
        const char* key;
        const char* line;
    } ports[] = {
        {"1 RSC", "1 RSC Sony VPL-HW45"},
        {"2 RSC", "2 RSC"}, // its file carries another tag: no name
        {"3 RSC(b)", "3 RSC(b)"},
        {"5 IRC", "5 IRC Samsung UE55"},
        {"6 IRC", "6 IRC"},
        {"9 REL", "9 REL <<System-Relais>>"},
        {"10 TCP", "(10.0.0.1 :23) 10 TCP Denon AVR-X"},
        {"11 TCP(b)", "(10.0.0.2 :4000) 11 TCP(b)"},
        {"12 TCP(b)", "(10.0.0.3 :8080) 12 TCP(b)"},
    };
    for (const Port& p : ports)
        EXPECT_EQ(line_with({QString::fromLatin1(p.key)}), QString::fromLatin1(p.line)) << p.key;

    // The DHCP system: "-DHCP-" three times, cascade and type code unchanged.
    EXPECT_EQ(line_with({QStringLiteral("-DHCP-")}), QStringLiteral("-DHCP- -DHCP- -DHCP- 192.168.1.8 KVLNETBOX"));
    EXPECT_EQ(line_with({QStringLiteral("Keller Box")}), QStringLiteral("7 Keller Box"));
    EXPECT_EQ(line_with({QStringLiteral("4 REL")}), QStringLiteral("4 REL <<System-Relais>>"));
    // A TCP port whose client was never set still prints its brackets, with an empty address and
    // the default port 23.
    EXPECT_EQ(line_with({QStringLiteral("6 TCP(b)")}), QStringLiteral("( :23) 6 TCP(b)"));
    EXPECT_FALSE(all.contains(QStringLiteral("Entfernt")));

    // Columns in millimetres from the left margin (10 mm).
    const auto words = pdf_words(pdf());
    const auto* name = find_word(words, QStringLiteral("Wohnzimmer"));
    const auto* sony = find_word(words, QStringLiteral("Sony"));
    const auto* kvlc1 = find_word(words, QStringLiteral("KVLC1"));
    // find_word may return null, so this check has to come before the positions are read.
    ASSERT_TRUE(name && sony && kvlc1);
    // Positions count from the page edge, so the margin is included: the name column at 10 mm
    // gives 20, the maker at 70 gives 80 and the type code at 150 gives 160.
    EXPECT_NEAR(name->x, 20, 1);
    EXPECT_NEAR(sony->x, 80, 1);
    EXPECT_NEAR(kvlc1->x, 160, 1);
    EXPECT_EQ(kvl::test::pdf_image_count(pdf()), 1);
}

// Port entries the demo catalogue does not have: a sixth TCP port, entries of no
// known kind (also a lower-case one: the kinds are case-sensitive) and an EIB port.
TEST_F(ProjectPrintTest, SixthTcpPortHasNoClientAndUnknownEntriesPrintNothing)
{
    const QString catalogue = QDir(app).filePath(QStringLiteral("Sonder.INI"));
    ASSERT_TRUE(test::write_file_bytes(catalogue,
                                       "[DEVICES]\r\n1=SONDER\r\n\r\n[1]\r\n1=TCP,10\r\n2=TCP,10\r\n3=XYZ\r\n4=TCP,10,B5\r\n"
                                       "5=TCP,10\r\n6=TCP,10\r\n7=tcp,10\r\n8=TCP,10,B5\r\n9=EIB\r\n10=\r\n11=IRC\r\n"));
    st.Studio_Opt.DEV = QStringLiteral("Sonder.INI");
    SYS_Datensatz s = system(1, 12, QStringLiteral("Sonder"), QStringLiteral("SONDER"));
    for (int k = 0; k < 5; ++k) {
        s.Client_IP[size_t(k)] = QStringLiteral("10.1.1.%1").arg(k + 1);
        // The sum is an int, and the cast makes the narrowing to the 16-bit port field explicit.
        s.Client_Port[size_t(k)] = qint16(5000 + k);
    }
    st.projekt.append(s);
    // EIB table header: project name (65) at 0, revision (10) at 65, tag at 177.
    QByteArray eib(273, ' ');
    eib.replace(0, 10, "Haus Mayer");
    eib.replace(65, 4, "R2.1");
    // The tag of an EIB file stands at 177, not at 195 as in the other port files, so
    // write_port_file cannot be used here.
    eib.replace(177, 4, "EIB_");
    ASSERT_TRUE(test::write_file_bytes(QDir(project).filePath(QStringLiteral("12_9.out")), eib));

    ASSERT_TRUE(PROJECT_Daten_drucken(st, QStringLiteral("Testprojekt"), logo, nullptr));
    struct Row {
        const char* key;
        const char* line;
    } rows[] = {
        {"1 TCP", "(10.1.1.1 :5000) 1 TCP"},
        {"2 TCP", "(10.1.1.2 :5001) 2 TCP"},
        {"4 TCP(b)", "(10.1.1.3 :5002) 4 TCP(b)"},
        {"5 TCP", "(10.1.1.4 :5003) 5 TCP"},
        {"6 TCP", "(10.1.1.5 :5004) 6 TCP"},
        {"8 TCP(b)", "8 TCP(b)"}, // the sixth TCP port: no client
        {"9 EIB", "9 EIB Haus Mayer R2.1"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(line_with({QString::fromLatin1(r.key)}), QString::fromLatin1(r.line)) << r.key;
    const QString all = kvl::test::pdf_text(pdf());
    EXPECT_FALSE(all.contains(QStringLiteral("XYZ")));
    // Entries 3 and 7 take no line: the port lines follow one another evenly.
    const auto words = pdf_words(pdf());
    const auto* c1 = find_word(words, QStringLiteral("(10.1.1.1"));
    const auto* c2 = find_word(words, QStringLiteral("(10.1.1.2"));
    const auto* c3 = find_word(words, QStringLiteral("(10.1.1.3"));
    const auto* c5 = find_word(words, QStringLiteral("(10.1.1.5"));
    const auto* mayer = find_word(words, QStringLiteral("Mayer"));
    ASSERT_TRUE(c1 && c2 && c3 && c5 && mayer);
    // The distance between entries 1 and 2 serves as the measure for one line, so the test does
    // not depend on the exact line height.
    const double step = c2->y - c1->y;
    EXPECT_GT(step, 2.5);
    EXPECT_NEAR(c3->y - c2->y, step, 0.05);
    // Entries 6, 8 and 9 follow one another when 7 takes no line, so 9 stands two steps below 6. A
    // blank line for 7 would make it three.
    EXPECT_NEAR(mayer->y - c5->y, 2 * step, 0.05);
    EXPECT_FALSE(all.contains(QStringLiteral("11 IRC"))); // the list ends at the first empty entry
}

// Six systems with the full port list of a controller are too much for one A4 page. Every name is
// looked up in the whole text, so none may get lost at the page break.
TEST_F(ProjectPrintTest, ALongListContinuesOnPage2WithoutColumnHeaders)
{
    for (int i = 1; i <= 6; ++i)
        st.projekt.append(system(1, qint16(100 + i), QStringLiteral("Raum%1").arg(i), QStringLiteral("KVLC1")));
    ASSERT_TRUE(PROJECT_Daten_drucken(st, QStringLiteral("Testprojekt"), logo, nullptr));
    const QStringList pages = kvl::test::pdf_pages(pdf());
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("GATEWAY")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Testprojekt\\s+\\(Seite 2\\)")).match(pages[1]).hasMatch());
    EXPECT_FALSE(pages[1].contains(QStringLiteral("GATEWAY")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Kavelo Studio")));
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(kvl::test::pdf_text(pdf()).contains(QStringLiteral("Raum%1").arg(i))) << i;

    // Nothing stands at or below the page limit (297 - 10 - 16 from the top margin) but
    // the last line started there; page 2 goes on at 15 mm below the top margin.
    const auto words = pdf_words(pdf());
    // The start values lie outside the real range, so the first word found replaces them. If page
    // 2 held nothing but its heading, first2 would stay at 1000 and the last check would fail.
    double lowest1 = 0, first2 = 1000;
    for (const auto& w : words) {
        if (w.page == 1)
            lowest1 = qMax(lowest1, w.y);
        // The page heading stands above the list and is read as separate words, so its parts have
        // to be left out before the topmost list line can be found.
        if (w.page == 2 && !w.text.contains(QStringLiteral("Seite")) && w.text != QLatin1String("Testprojekt") &&
            w.text != QLatin1String("2)") && w.text != QLatin1String("(Seite"))
            first2 = qMin(first2, w.y);
    }
    // The limit of 271 mm counts from the top margin; adding the margin of 10 gives 281 from the
    // page edge, and 1 mm is tolerance.
    EXPECT_LT(lowest1, 10 + 271 + 1);
    EXPECT_NEAR(first2, 10 + 15, 1.5);
}

// The logo is still passed in, so it is the print-out that has to drop it. The title must remain.
TEST_F(ProjectPrintTest, AMonochromePrinterGetsNoLogo)
{
    two_systems();
    st.Druck_Einst.Einfarbig = true;
    ASSERT_TRUE(PROJECT_Daten_drucken(st, QStringLiteral("Testprojekt"), logo, nullptr));
    EXPECT_EQ(kvl::test::pdf_image_count(pdf()), 0);
    EXPECT_TRUE(kvl::test::pdf_text(pdf()).contains(QStringLiteral("Kavelo Studio Projekt")));
}

TEST_F(ProjectPrintTest, APrinterFailureShows928AndLeavesNoDocument)
{
    two_systems();
    // The folder in this path is never created, so the PDF cannot be opened for writing.
    st.Druck_Einst.Pdf_Datei = dir.filePath(QStringLiteral("fehlt/projekt.pdf"));
    auto script = std::make_shared<ScriptedResponder>();
    // The script answers the message in place of a user. all_used() afterwards proves that the
    // message really appeared and that the failure was not silent.
    script->expect_message(QStringLiteral("Drucker-Probleme !"));
    ScopedResponder guard(script);
    EXPECT_FALSE(PROJECT_Daten_drucken(st, QStringLiteral("Testprojekt"), logo, nullptr));
    EXPECT_TRUE(script->all_used());
    EXPECT_FALSE(QFile::exists(st.Druck_Einst.Pdf_Datei));
}

// The menu command end to end: the print setup dialog (margin typed as 45, landscape,
// into a PDF file), then the print-out.
TEST_F(ProjectPrintTest, MenuPrintRunsTheSetupAndHonoursMarginAndOrientation)
{
    two_systems();
    // Throws away the fixture's settings, including the PDF path. The output file can then only
    // come from the scripted file prompt, and the page format from the dialog.
    st.Druck_Einst = Druck_Einstellungen{};
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_file(QString(), pdf());
    ScopedResponder guard(script);

    bool driven = false;
    // Registered before print_project opens the dialog. The flag is checked later, because without
    // the dialog the expectations inside the lambda would never run and the test could pass
    // unnoticed.
    test::on_next_modal<KVL_Studio_Drucken>([](KVL_Studio_Drucken* d) {
        d->DruckerListe()->setCurrentIndex(d->DruckerListe()->findText(KVL_Studio_Drucken::pdf_entry_text()));
        QTest::mouseClick(d->Querformat(), Qt::LeftButton);
        // Selecting the old text makes the typed digits replace it instead of being added to it.
        d->DruckerRand_oben()->selectAll();
        QTest::keyClicks(d->DruckerRand_oben(), QStringLiteral("45"));
        // The field brings the typed 45 down to 30 by itself, before printing starts.
        EXPECT_EQ(d->DruckerRand_oben()->text(), QStringLiteral("30"));
        d->DruckerRand_links()->setText(QStringLiteral("5"));
        QTest::mouseClick(d->DruckStarten(), Qt::LeftButton);
    },
                                            &driven);
    EXPECT_TRUE(print_project(st, QStringLiteral("Testprojekt"), logo, nullptr));
    EXPECT_TRUE(driven);
    EXPECT_EQ(st.Druck_Einst.Rand_oben, 30);
    EXPECT_EQ(st.Druck_Einst.Breite, 297);
    EXPECT_EQ(st.Druck_Einst.Hoehe, 210);

    const QSizeF size = kvl::test::pdf_page_size(pdf());
    // PDF sizes are in points, 72 to the inch: 297 / 25.4 * 72 = 841.9 and 210 / 25.4 * 72 =
    // 595.3. The wider side comes first, as landscape requires.
    EXPECT_NEAR(size.width(), 841.9, 1);
    EXPECT_NEAR(size.height(), 595.3, 1);
    const auto words = pdf_words(pdf());
    const auto* title = find_word(words, QStringLiteral("Kavelo"));
    const auto* name = find_word(words, QStringLiteral("Wohnzimmer"));
    ASSERT_TRUE(title && name);
    // The title begins just below the limited margin of 30 mm; with the typed 45 it would stand
    // below 36.
    EXPECT_GT(title->y, 30);
    EXPECT_LT(title->y, 36);
    // The left margin of 5 plus the name column at 10 gives 15.
    EXPECT_NEAR(name->x, 15, 1);
}

TEST_F(ProjectPrintTest, CancelledSetupPrintsNothing)
{
    two_systems();
    // The timer fires once the dialog runs its event loop, so it has to be set before the call. If
    // another window is active, the cast yields null and nothing is closed.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<KVL_Studio_Drucken*>(QApplication::activeModalWidget()))
            d->close();
    });
    EXPECT_FALSE(print_project(st, QStringLiteral("Testprojekt"), logo, nullptr));
    // The fixture had set 0, so the cancelled dialog must have changed the value; it is not merely
    // left as it was.
    EXPECT_EQ(st.Druck_Einst.Drucker, -1);
    EXPECT_FALSE(QFile::exists(pdf()));
}

// The studio's menu "Projekt" / "Drucken": the print setup, then the print-out of the
// open project with the main window's name and logo.
TEST(ProjectPrintMenu, TheMenuEntryPrintsTheOpenProject)
{
    test::ProgramFolder pf;
    ASSERT_TRUE(pf.ok());
    Projekt_Daten p;
    p.append(system(3, 21, QStringLiteral("Flur"), QStringLiteral("KVLNETBOX")));
    const QString folder = QDir(pf.projects_folder()).filePath(QStringLiteral("Menue"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("Menue.KVL"));
    // The project is saved first, because the frame opens it from disk through its start
    // arguments. The title expected in the print-out therefore comes from the file header.
    ASSERT_TRUE(Projekt_speichern(p, path, QStringLiteral("Menü Projekt")));

    // Declared before the frame, which is constructed with it, so it is destroyed after the frame.
    KorvexState st;
    MDIForm1 frame(st);
    MDIForm1::LoadOptions o;
    o.app_path = pf.path();
    o.arguments = {path};
    o.single_instance = false;
    o.splash = false;
    ASSERT_TRUE(frame.load(o));
    KVL_Studio_Mainform* w = frame.main_form();
    ASSERT_TRUE(w->menu_Projekt_drucken()->isEnabled());

    const QString pdf = QDir(pf.path()).filePath(QStringLiteral("menue.pdf"));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_file(QString(), pdf);
    ScopedResponder guard(script);
    bool shown = false;
    test::on_next_modal<KVL_Studio_Drucken>([](KVL_Studio_Drucken* d) {
        d->DruckerListe()->setCurrentIndex(d->DruckerListe()->findText(KVL_Studio_Drucken::pdf_entry_text()));
        QTest::mouseClick(d->DruckStarten(), Qt::LeftButton);
    },
                                            &shown);
    // Stands in for the user's click and must come after the dialog driver and the scripted file
    // answer are set up.
    w->menu_Projekt_drucken()->trigger();
    EXPECT_TRUE(shown);
    const QString text = kvl::test::pdf_text(pdf);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Menü Projekt\\s+\\(Seite 1\\)")).match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Flur")));
    EXPECT_EQ(kvl::test::pdf_image_count(pdf), 1); // the main window's logo
    Sprachdatei_schliessen();
}

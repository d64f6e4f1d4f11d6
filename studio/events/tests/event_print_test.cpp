// Print-outs of the macro and e-mail windows into PDF files, read back with pdftotext.
#include "common/tests/print_test_pdf.h"
#include "studio/events/ui/email_form.h"
#include "studio/events/ui/event_list_form.h"
#include "studio/events/ui/mac_main_form.h"
#include "events_fixture.h"

#include <QLineEdit>

using namespace kvl;
using namespace kvl::test;

namespace {

class EventPrint : public EventsFixture {
protected:
    QString pdf() const { return print_.Pdf_Datei; }
};

// Runs of blanks and line breaks from pdftotext become one blank, so the checks do not depend on
// column widths. The price is that they say nothing about the layout.
QString squeeze(QString s)
{
    return s.simplified();
}

} // namespace

TEST_F(EventPrint, MacroContinuesOnASecondPage)
{
    QStringList commands;
    // Each row gets values found nowhere else, such as VAR=20 VAL=200, so its text shows which
    // page it was printed on.
    for (int i = 1; i <= 20; ++i)
        commands << QStringLiteral("SETVAR [12] VAR=%1 VAL=%2~").arg(i).arg(i * 10);
    write_macro(project("12_3.mac"), "Abendlicht", commands);
    print_.Hoehe = 110; // a short page: the rows need two
    MAC_MainForm f(ctx_);
    // The path must be set before the window is activated, which is when the file is loaded.
    f.MAC_LWPathFile_Uebergabe = project("12_3.mac");
    activate(f);
    // Typed into the box and not saved, yet expected in the heading: the print-out shows the state
    // of the window and not that of the file.
    f.kategorie_box()->setText("Licht");
    f.MAC_Daten_drucken();

    const QStringList pages = pdf_pages(pdf());
    ASSERT_GE(pages.size(), 2) << pdf_text(pdf()).toStdString();
    const QString first = squeeze(pages[0]);
    EXPECT_TRUE(first.contains("Kavelo MAC: 3 (12_3.mac)")) << first.toStdString();
    EXPECT_TRUE(first.contains("Abendlicht / Licht (Seite 1)"));
    EXPECT_TRUE(first.contains("Nr : Funktions-Name :"));
    EXPECT_TRUE(first.contains("1 Zeile 1"));
    EXPECT_TRUE(first.contains("SETVAR [12] VAR=1 VAL=10~"));
    EXPECT_TRUE(squeeze(pages[1]).startsWith("Abendlicht / Licht (Seite 2)")) << pdf_text(pdf()).toStdString();
    const QString last = squeeze(pages.last());
    EXPECT_TRUE(last.contains("20 Zeile 20")); // the numbering goes on
    EXPECT_TRUE(last.contains("SETVAR [12] VAR=20 VAL=200~"));
    // Shows that the rows were really split and that the second page is not just a repeated
    // heading.
    EXPECT_FALSE(first.contains("Zeile 20"));
    EXPECT_GE(pdf_image_count(pdf()), 1); // the logo, on a colour printer
    print_.Einfarbig = true;
    // Prints again into the same PDF, so the count belongs to the new print-out, now without the
    // logo.
    f.MAC_Daten_drucken();
    EXPECT_EQ(pdf_image_count(pdf()), 0);
}

TEST_F(EventPrint, EmailShowsThePasswordOnlyAsStars)
{
    EmailFileContent m;
    m.name = "Alarm";
    m.sender = "haus@example.de";
    m.recipient = "ich@example.de";
    m.server = "mail.example.de";
    m.login = true;
    m.user = "konto";
    m.password = "Geheim99";
    m.subject = "Wasser im Keller";
    m.date = "02.03.2024";
    m.text = "Erste Zeile\r\nZweite Zeile";
    ASSERT_TRUE(EML_Datei_speichern(project("12_4.cml"), m));
    email_Form f(ctx_);
    f.CML_LWPathFile_Uebergabe = project("12_4.cml");
    activate(f);
    f.EML_Datei_drucken();

    const QString all = pdf_text(pdf());
    const QString text = squeeze(all);
    EXPECT_TRUE(text.contains("Kavelo CML: 4 (12_4.cml)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Alarm (Seite 1)"));
    EXPECT_TRUE(text.contains("Quell-Adresse = haus@example.de"));
    EXPECT_TRUE(text.contains("SMTP-Server mail.example.de"));
    EXPECT_TRUE(text.contains("Anmeldung erforderlich"));
    EXPECT_TRUE(text.contains("Name : konto"));
    EXPECT_TRUE(text.contains("Passwort : ********"));
    // Searches the whole text, so the password must not turn up in some other place beside the
    // stars either.
    EXPECT_FALSE(all.contains("Geheim99"));
    EXPECT_TRUE(text.contains(": Wasser im Keller")) << all.toStdString();
    EXPECT_TRUE(all.contains("Erste Zeile"));
    EXPECT_TRUE(all.contains("Zweite Zeile"));
}

TEST_F(EventPrint, BothListsWithTheirOrderAndPages)
{
    // Two digits keep name order and number order alike. With plain numbers "Makro 10" would sort
    // before "Makro 2" and the last page would end with "Makro 9".
    for (int i = 0; i < 30; ++i)
        write_macro(project(QStringLiteral("12_%1.mac").arg(i)), QStringLiteral("Makro %1").arg(i, 2, 10, QChar('0')));
    write_email(project("12_5.cml"), "Post");
    print_.Hoehe = 120;
    {
        // The list is printed without being shown, so its rows must be ready after construction.
        MAC_ListForm l(ctx_);
        l.MACRO_Liste_drucken();
    }
    QStringList pages = pdf_pages(pdf());
    ASSERT_GE(pages.size(), 2);
    QString first = squeeze(pages[0]);
    EXPECT_TRUE(first.contains("Kavelo System-Makros")) << first.toStdString();
    EXPECT_TRUE(first.contains("Demo System : 12 (Seite 1)"));
    EXPECT_TRUE(first.contains("System-Makros sortiert nach: Namen"));
    EXPECT_TRUE(first.contains("(0) Makro 00"));
    // The heading is repeated on the last page with that page's own number, whatever the page
    // count turns out to be.
    EXPECT_TRUE(squeeze(pages.last()).startsWith(QStringLiteral("Demo System : 12 (Seite %1)").arg(pages.size())));
    EXPECT_TRUE(squeeze(pages.last()).contains("(29) Makro 29"));

    {
        email_ListForm l(ctx_);
        // The order also changes the printed form of a row: "5 Post" without the brackets seen in
        // "(0) Makro 00".
        l.sort_by(ListOrder::Number);
        l.EMAIL_Liste_drucken();
    }
    const QString mails = squeeze(pdf_text(pdf()));
    EXPECT_TRUE(mails.contains("Kavelo Elektronische Post (Email)")) << mails.toStdString();
    EXPECT_TRUE(mails.contains("Elektronische Post (Email) sortiert nach: Nummer"));
    EXPECT_TRUE(mails.contains("5 Post"));
}

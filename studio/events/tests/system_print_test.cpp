// Print-outs of the relay, variable, input and radio windows into PDF files, read with pdftotext.
#include "common/tests/print_test_pdf.h"
#include "events_fixture.h"
#include "studio/events/input_events.h"
#include "studio/events/relay_file.h"
#include "studio/events/variable_file.h"
#include "studio/events/ui/funk_config.h"
#include "studio/events/ui/input_config.h"
#include "studio/events/ui/relais_names.h"
#include "studio/events/ui/variable_name.h"

#include <QTimer>

using namespace kvl;
using namespace kvl::test;

namespace {

// A window prints into the PDF named by print_.Pdf_Datei, and the helpers read that file afresh on
// each call. They therefore show the latest print-out.
class SystemPrint : public EventsFixture {
protected:
    QStringList pages() const { return pdf_pages(print_.Pdf_Datei); }
    QString all() const;
};

// The text as printed (pdftotext gives "ff" as one ligature character).
QString squeeze(QString s)
{
    // simplified() turns line breaks and column gaps into single blanks, so an expected text can
    // run across cells and rows. The ligature would otherwise hide the "ff" of "öffnen".
    return s.replace(QChar(0xFB00), QStringLiteral("ff")).simplified();
}

} // namespace

QString SystemPrint::all() const
{
    return squeeze(pdf_text(print_.Pdf_Datei));
}

TEST_F(SystemPrint, RelayNamesNumberedOverPages)
{
    QStringList names;
    for (int k = 1; k <= 40; ++k)
        names << (k == 2 ? QString() : QStringLiteral("Kreis %1").arg(k));
    const QString file = project("12_9.out");
    ASSERT_TRUE(write_relay_names(file, names, false).ok());
    // The low page height forces the 40 names onto more than one page.
    print_.Hoehe = 120;
    KVL_Studio_RelaisNames f(ctx_);
    f.set_RelaisCount("40");
    f.set_RelaisFile(file);
    f.Uebergabe_DevNr = 12;
    activate(f);
    f.RELAIS_Daten_drucken();

    const QStringList p = pages();
    // Fatal, because the checks below index the second page.
    ASSERT_GE(p.size(), 2) << all().toStdString();
    const QString first = squeeze(p[0]);
    EXPECT_TRUE(first.startsWith("Kavelo System-Relais Demo System : 12 (Seite 1)")) << first.toStdString();
    EXPECT_TRUE(first.contains("Nr : Name : 1 Kreis 1 2 3 Kreis 3")); // the empty name keeps its number
    // The further pages repeat the system line with their number but not the title "Kavelo
    // System-Relais".
    EXPECT_TRUE(squeeze(p[1]).startsWith("Demo System : 12 (Seite 2)"));
    EXPECT_TRUE(squeeze(p.last()).contains("40 Kreis 40"));
    EXPECT_FALSE(first.contains("Kreis 40"));
}

TEST_F(SystemPrint, VariableNames)
{
    ASSERT_TRUE(VARI_Datei_speichern(project("12_VARI.DAT"), {"Helligkeit", "Küche Temperatur"}).ok());
    KVL_Studio_VariableName f(ctx_);
    f.set_VariableCount("3");
    activate(f);
    f.VARIABLEN_Daten_drucken();
    // The file has two names for a count of three, so the third is the default. Its two blanks
    // before the number appear as one through squeeze().
    EXPECT_EQ(all(), "Kavelo System-Variable Demo System : 12 (Seite 1) Nr : Name : 1 Helligkeit 2 Küche Temperatur "
                     "3 Variable-No 3");
}

TEST_F(SystemPrint, EveryInputWithItsTwoLines)
{
    EventRows rows(32);
    for (int i = 1; i <= 16; ++i)
        if (i != 5)
            rows.set_line(i, QStringLiteral("CLOSE %1~").arg(i));
    // Opening rows follow the 16 closing rows, so input 16 opens in row 16 + 16 = 32.
    rows.set_line(16 + 16, "OPEN 16~");
    ASSERT_TRUE(IMAC_Datei_speichern(project("12_INPUT.mac"), rows).ok());
    print_.Hoehe = 120;
    KVL_Studio_Input_config f(ctx_);
    f.IMAC_Push_Count = 16;
    f.IMAC_Release_Count = 16;
    f.IMAC_DeviceNumber = 12;
    ASSERT_TRUE(f.load());
    f.IMAC_Daten_drucken();

    const QStringList p = pages();
    ASSERT_GE(p.size(), 2) << all().toStdString();
    const QString first = squeeze(p[0]);
    EXPECT_TRUE(first.startsWith("Kavelo System-Eingänge Demo System : 12 (Seite 1)")) << first.toStdString();
    EXPECT_TRUE(first.contains("Nr : Kontakt schließen Kontakt öffnen 1 CLOSE 1~ 2 CLOSE 2~")) << all().toStdString();
    // Every input is printed, even one without lines, unlike the radio keys, of which only those
    // with a line appear.
    EXPECT_TRUE(first.contains("4 CLOSE 4~ 5 6 CLOSE 6~")); // input 5 printed without lines
    EXPECT_TRUE(squeeze(p[1]).startsWith("Demo System : 12 (Seite 2)"));
    EXPECT_TRUE(squeeze(p.last()).endsWith("16 CLOSE 16~ OPEN 16~")) << squeeze(p.last()).toStdString();
}

TEST_F(SystemPrint, RadioKeysWithALineOnly)
{
    EventRows rows(kRadioRows);
    // Remote 4, key 32 is key number 128 and its release row is 256, the last of all. This shows
    // that the search for filled rows reaches the end.
    rows.set_line(radio_release_row(radio_key_number(4, 32)), "RELAIS [12] 2 OFF~");
    ASSERT_TRUE(FMAC_Datei_speichern(project("12_FUNK.mac"), rows).ok());
    KVL_Studio_Funk_config f(ctx_);
    f.FMAC_Push_Count = 128;
    f.FMAC_Release_Count = 128;
    f.FMAC_DeviceNumber = 12;
    ASSERT_TRUE(f.load());
    f.FMAC_Daten_drucken();
    // Only one of 128 keys is printed. The dash takes the place of the missing press line, so the
    // release line keeps its column.
    EXPECT_EQ(all(), "Kavelo Funk-Bedienung Demo System : 12 (Seite 1) Fernbedienung : Tasten-ID Taste drücken "
                     "Taste loslassen 4:32 - RELAIS [12] 2 OFF~");

    // Many keys: a second page.
    for (int c = 1; c <= 40; ++c)
        f.rows().set_line(radio_press_row(c), QStringLiteral("PRESS %1~").arg(c));
    print_.Hoehe = 120;
    f.FMAC_Daten_drucken();
    const QStringList p = pages();
    ASSERT_GE(p.size(), 2);
    EXPECT_TRUE(squeeze(p[0]).contains("1:1 PRESS 1~ - 1:2 PRESS 2~ -")) << squeeze(p[0]).toStdString();
    EXPECT_TRUE(squeeze(p[1]).startsWith("Demo System : 12 (Seite 2)"));
    // The label counts from the remote: 39 = 32 + 7 is 2:7 and 40 = 32 + 8 is 2:8.
    EXPECT_TRUE(all().contains("2:7 PRESS 39~ - 2:8 PRESS 40~ -")) << all().toStdString();
    EXPECT_TRUE(squeeze(p.last()).endsWith("4:32 - RELAIS [12] 2 OFF~"));

    // No page for the empty keys behind the last one printed.
    f.rows().set_line(radio_release_row(128), QString());
    // Key 128 has no line any more, so printing must end with key 40 instead of opening pages for
    // the 88 empty keys behind it.
    f.FMAC_Daten_drucken();
    EXPECT_TRUE(squeeze(pages().last()).endsWith("2:8 PRESS 40~ -")) << all().toStdString();
}

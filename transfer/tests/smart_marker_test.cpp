/*
 * Checks how the FTP window picks files by a reference date, how that date is edited and how the
 * protocol text is kept short. Dates travel as "yyyy-MM-dd/hh:mm" text: files at or after the
 * reference are marked, and confirmed files can move the reference forward. The dialog splits the
 * text into a year field and four lists and joins them again without testing whether the date
 * exists. The form tests drive the real widgets, so they need a window that can take the focus.
 */
#include "transfer/smart_marker.h"
#include "transfer/ftp_log.h"
#include "transfer/ui/ftp_smart_marker_form.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "testing/test_support.h"

using namespace kvl;

TEST(FtpSmartRules, MarkingByDate)
{
    // The position in the list is the row number. All parts have a fixed width, so comparing the
    // texts gives the order in time.
    const QStringList cells{"", "2012-03-07/14:04", "2012-03-07/14:05", " ", "2013-01-01/00:00", "2012-03-07/14:06"};
    // The reference itself is included: 14:05 in row 2 is marked and 14:04 in row 1 is not.
    EXPECT_EQ(smart_marked_rows(cells, QStringLiteral("2012-03-07/14:05")), (QList<int>{2, 4, 5}));
    EXPECT_TRUE(smart_marked_rows(cells, QStringLiteral("2099-01-01/00:00")).isEmpty());
    // Empty date cells (up, drive, folder rows) are never marked, even against an empty reference.
    EXPECT_EQ(smart_marked_rows(cells, QString()), (QList<int>{1, 2, 4, 5}));
    // Seconds are cut off and not rounded, so 14:05:59 stays 14:05.
    EXPECT_EQ(ftp_date_text(QDateTime(QDate(2012, 3, 7), QTime(14, 5, 59))), QStringLiteral("2012-03-07/14:05"));
}

TEST(FtpSmartRules, NewReference)
{
    struct Case {
        const char* what;
        const char* reference;
        QStringList confirmed;
        const char* expected;
    };
    // The reference moves along as the list is read. In the fourth case 2012-05-01 replaces it
    // first, and 2012-04-01 is then older and changes nothing. With nothing newer or nothing
    // confirmed it stays as it was.
    const Case cases[] = {
        {"newest of the newer files", "2024-01-01/10:00", {"2023-12-31/09:00", "2024-02-03/11:15"}, "2024-02-03/11:15"},
        {"none newer", "2012-03-01/00:00", {"2012-01-01/10:00"}, "2012-03-01/00:00"},
        {"one minute decides", "2012-03-07/14:05", {"2012-03-07/14:04", "2012-03-07/14:05"}, "2012-03-07/14:05"},
        {"later one older than the first newer", "2012-03-01/00:00", {"2012-05-01/09:00", "2012-04-01/09:00"}, "2012-05-01/09:00"},
        {"empty reference: every file is newer", "", {"2012-01-01/10:00", "2011-01-01/10:00"}, "2012-01-01/10:00"},
        {"nothing confirmed", "2012-03-01/00:00", {}, "2012-03-01/00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(smart_new_reference(QString::fromLatin1(c.reference), c.confirmed), QString::fromLatin1(c.expected)) << c.what;
}

TEST(FtpSmartRules, DialogFields)
{
    // A fixed moment, used only when the reference is blank, keeps that row independent of the
    // clock.
    const QDateTime now(QDate(2031, 7, 9), QTime(8, 4));
    struct Case {
        const char* reference;
        const char* year;
        int month, day, hour, minute;
    };
    // Month and day are list positions counted from 0, so March 7 is 2 and 6, while hour and
    // minute equal their values. Parts out of range fall back to 0. Each part is judged alone, so
    // day 31 is kept for February, and the year is simply the first four characters.
    const Case cases[] = {
        {"2012-03-07/14:05", "2012", 2, 6, 14, 5},
        {"2012-13-40/25:61", "2012", 0, 0, 0, 0},
        {"2012-02-31/10:00", "2012", 1, 30, 10, 0},
        {"   ", "2031", 6, 8, 8, 4},
        {"garbage", "garb", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const SmartDialogFields f = smart_dialog_fields(QString::fromLatin1(c.reference), now);
        EXPECT_EQ(f.year, QString::fromLatin1(c.year)) << c.reference;
        EXPECT_EQ(f.month, c.month) << c.reference;
        EXPECT_EQ(f.day, c.day) << c.reference;
        EXPECT_EQ(f.hour, c.hour) << c.reference;
        EXPECT_EQ(f.minute, c.minute) << c.reference;
    }
    // The impossible date must come back unchanged after being split and joined.
    EXPECT_EQ(smart_reference_text(smart_dialog_fields(QStringLiteral("2012-02-31/10:00"), now)), QStringLiteral("2012-02-31/10:00"));
    EXPECT_EQ(smart_year_text(QStringLiteral("7")), QStringLiteral("0007"));
    EXPECT_EQ(smart_year_text(QStringLiteral("2024")), QStringLiteral("2024"));
    EXPECT_EQ(smart_year_text(QString()), QStringLiteral("0000"));
}

TEST(FtpSmartMarkerForm, LoadsTypesAndComposes)
{
    FTP_SmartMarkerForm form(QStringLiteral("2012-13-40/25:61"));
    EXPECT_EQ(form.year_field()->text(), QStringLiteral("2012"));
    EXPECT_EQ(form.month_list()->currentText(), QStringLiteral("01"));
    EXPECT_EQ(form.day_list()->currentText(), QStringLiteral("01"));
    EXPECT_EQ(form.hour_list()->currentText(), QStringLiteral("00"));
    EXPECT_EQ(form.minute_list()->currentText(), QStringLiteral("00"));
    EXPECT_EQ(form.month_list()->count(), 12);
    EXPECT_EQ(form.day_list()->count(), 31);
    // The old reference is kept as given, even though the lists show corrected values.
    EXPECT_EQ(form.previous_reference(), QStringLiteral("2012-13-40/25:61"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Eingabe Smart-Marker Ref.-Datum/Uhrzeit"));

    form.show();
    // Key strokes and the focus check below only work in an active window.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.year_field()->setFocus();
    form.year_field()->selectAll();
    // The 7 replaces the selected year and the field refuses the x.
    QTest::keyClicks(form.year_field(), QStringLiteral("7x"));
    EXPECT_EQ(form.year_field()->text(), QStringLiteral("7"));
    QTest::keyClick(form.year_field(), Qt::Key_Return); // moves on to the month
    ASSERT_TRUE(kvl::test::wait_until([&] { return form.month_list()->hasFocus(); }, 2000));
    // Leaving the field pads the year to four digits, which the text comparison of dates relies
    // on.
    EXPECT_EQ(form.year_field()->text(), QStringLiteral("0007"));
    // The day is set to 31 before the month becomes February. The day list is not shortened, so
    // the form yields 31 February.
    form.day_list()->setCurrentIndex(30);
    form.month_list()->setCurrentIndex(1);
    EXPECT_EQ(form.reference(), QStringLiteral("0007-02-31/00:00"));

    form.system_time_button()->click();
    // Only the year is compared, because the minute could change between the click and the check.
    EXPECT_EQ(form.year_field()->text(), QString::number(QDate::currentDate().year()));
}

TEST(FtpSmartMarkerForm, EmptyReferenceShowsThePresentMoment)
{
    const QDateTime before = QDateTime::currentDateTime();
    // The braces matter: with round brackets this line would declare a function instead of a form.
    FTP_SmartMarkerForm form{QString()};
    const QDateTime moment = QDateTime(QDate(form.year_field()->text().toInt(), form.month_list()->currentIndex() + 1,
                                             form.day_list()->currentIndex() + 1),
                                       QTime(form.hour_list()->currentIndex(), form.minute_list()->currentIndex()));
    // The form drops the seconds, so even a correct moment can lie almost a minute before the time
    // taken above.
    EXPECT_LE(qAbs(moment.secsTo(before)), 120);
}

TEST(FtpLog, CutsToTheLastFourThousand)
{
    FtpProtocolLog log;
    log.append(QStringLiteral("Connecting..."));
    // A line break goes before every entry, including the first.
    EXPECT_EQ(log.text(), QStringLiteral("\r\nConnecting..."));
    int cuts = 0;
    for (int i = 0; i < 400; ++i) {
        // With its line break an entry has 43 to 45 characters, so 400 of them add about 17,900.
        const QString entry = QStringLiteral("220 line %1 ").arg(i) + QString(30, QLatin1Char('x'));
        // The expected text is worked out from the log before each append: add the entry, then
        // keep only the end if the limit is passed. The cut counts characters and may fall inside
        // a line.
        QString expected = log.text() + QStringLiteral("\r\n") + entry;
        if (expected.size() > FtpProtocolLog::kLimit) {
            expected = expected.right(FtpProtocolLog::kKeep);
            ++cuts;
        }
        log.append(entry);
        ASSERT_EQ(log.text(), expected);
        ASSERT_LE(log.text().size(), FtpProtocolLog::kLimit);
    }
    // At least two cuts prove that the log goes on filling correctly after it has been shortened
    // once.
    EXPECT_GE(cuts, 2);
}

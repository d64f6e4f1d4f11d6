// The small project dialogs take their numbered texts from the language file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <functional>
#include <memory>

#include "common/language.h"
#include "studio/core/ui/system_dialogs.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// findChildren walks down through nested widgets as well, so captions inside group boxes are
// collected too. Labels come before buttons, but the checks below search the list as a whole and
// do not depend on that order.
QStringList captions(const QWidget& w)
{
    QStringList l;
    for (QLabel* label : w.findChildren<QLabel*>())
        l << label->text();
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        l << b->text();
    return l;
}

struct DialogTexts {
    const char* dialog;
    // Makes a new dialog per call: the language file is opened between the two rounds, and the
    // second round has to construct its dialogs after that.
    std::function<std::unique_ptr<QDialog>(KorvexState&)> make;
    int title;
    QList<int> numbers;      // each shown as "T<n>"
    QString kept_design;     // the caption whose number is blank in the file
};

} // namespace

TEST(SystemDialogsLanguage, NumberedTextsComeFromTheLanguageFileAndBlankOnesKeepTheDesignText)
{
    const QList<DialogTexts> cases{
        {"KVL_Studio_SYS_Einstellungen",
         [](KorvexState& st) { return std::make_unique<KVL_Studio_SYS_Einstellungen>(st); }, 164,
         {160, 161, 165, 87, 58, 59, 162, 60}, QStringLiteral("Cascade-IP")},
        {"KVL_Studio_Dev_IP_Port", [](KorvexState&) { return std::make_unique<KVL_Studio_Dev_IP_Port>(); }, 85,
         {86, 87, 60}, QStringLiteral("Port-Nr.:")},
        {"KVL_Studio_ProjektName", [](KorvexState&) { return std::make_unique<KVL_Studio_ProjektName>(); }, 9,
         {33, 60, 61}, {}},
    };
    // Written as two blanks further down, so the file has an entry for these numbers but no words
    // in it; the captions in kept_design must then survive.
    const QList<int> blank{163, 88};
    QMap<int, QString> texts;
    for (const DialogTexts& c : cases) {
        texts[c.title] = QStringLiteral("T%1").arg(c.title);
        for (int n : c.numbers)
            texts[n] = QStringLiteral("T%1").arg(n);
    }
    for (int n : blank)
        texts[n] = QStringLiteral("  ");

    test::ProgramFolder folder;
    KorvexState st;
    // Without a language file every dialog shows its design texts.
    for (const DialogTexts& c : cases) {
        const auto d = c.make(st);
        for (const QString& caption : captions(*d)) {
            // A caption "T160" converts to 160 and fails; a design word that merely begins with T
            // converts to 0 and passes.
            EXPECT_FALSE(caption.startsWith(QLatin1Char('T')) && caption.mid(1).toInt() > 0) << c.dialog;
        }
    }

    ASSERT_TRUE(Sprachdatei_oeffnen(folder.write_language_file(texts)));
    for (const DialogTexts& c : cases) {
        const auto d = c.make(st);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("T%1").arg(c.title)) << c.dialog;
        const QStringList shown = captions(*d);
        for (int n : c.numbers) {
            EXPECT_TRUE(shown.contains(QStringLiteral("T%1").arg(n))) << c.dialog << " text " << n;
        }
        if (!c.kept_design.isEmpty()) {
            EXPECT_TRUE(shown.contains(c.kept_design)) << c.dialog;
        }
    }
    // The open language file does not belong to an object of this test, so it is closed by hand;
    // later tests in the same process then start without it.
    Sprachdatei_schliessen();
}

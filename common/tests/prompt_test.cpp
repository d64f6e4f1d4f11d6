/*
 * Checks the prompt layer in two ways. In most tests a responder installed by ScopedResponder
 * answers the static PromptService calls, so no dialog opens and each mismatch goes to the prompt
 * failure handler, which CapturedFailures redirects into a list to be counted. The two dialog
 * tests instead call DialogResponder::respond() directly, which blocks in a real Qt dialog; a
 * zero-delay timer queued beforehand inspects and closes that dialog from inside its event loop.
 * The failure handler and the German-dialogs switch are shared between tests, so a test that
 * changes them has to set them back before it ends.
 */
#include "common/ui/prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// Collects prompt failures instead of failing the running test.
class CapturedFailures {
public:
    // The handler holds a bare pointer to this object, so it must be replaced before the object
    // dies; the destructor does that.
    CapturedFailures()
    {
        set_prompt_failure_handler([this](const QString& m) { messages << m; });
    }
    ~CapturedFailures()
    {
        // Installs a handler that fails the running test, whatever handler was set before the
        // capture began.
        set_prompt_failure_handler([](const QString& m) { ADD_FAILURE() << m.toStdString(); });
    }
    QStringList messages;
};

} // namespace

TEST(PromptService, ScriptedAnswersComeInOrder)
{
    auto script = std::make_shared<ScriptedResponder>();
    // The expected texts are fragments: "gespeichert" matches the message "Projekt gespeichert".
    // File and folder prompts are matched by their title, as "Makro" is in "Kavelo Makro Datei
    // wählen".
    script->expect_message(QStringLiteral("gespeichert"))
        .expect_question(QStringLiteral("ersetzen"), QMessageBox::Yes)
        .expect_file(QStringLiteral("Makro"), QStringLiteral("/tmp/x.mac"))
        .expect_file(QStringLiteral("Export"), QStringLiteral("/tmp/y.txt"))
        .expect_folder(QStringLiteral("Ordner"), QStringLiteral("/tmp"));
    {
        ScopedResponder guard(script);
        PromptService::message(nullptr, QStringLiteral("Projekt gespeichert"), QStringLiteral("Info"));
        EXPECT_TRUE(PromptService::ask_yes_no(nullptr, QStringLiteral("Datei ersetzen ?"), QStringLiteral("Frage")));
        EXPECT_EQ(PromptService::open_file(nullptr, QStringLiteral("Kavelo Makro Datei wählen"), {}, {}),
                  QStringLiteral("/tmp/x.mac"));
        EXPECT_EQ(PromptService::save_file(nullptr, QStringLiteral("Export"), {}, {}), QStringLiteral("/tmp/y.txt"));
        EXPECT_EQ(PromptService::choose_folder(nullptr, QStringLiteral("Ordner wählen"), {}), QStringLiteral("/tmp"));
        EXPECT_TRUE(script->all_used());
    }
    // Five calls were made above: message, question, open, save and folder. ASSERT stops the test
    // here if entries are lacking, because the next lines index into the list.
    ASSERT_EQ(script->seen().size(), 5);
    EXPECT_EQ(script->seen()[0].title, QStringLiteral("Info"));
    EXPECT_EQ(script->seen()[0].icon, QMessageBox::Information);
    EXPECT_EQ(script->seen()[1].icon, QMessageBox::Question);
}

TEST(PromptService, UnexpectedOrMismatchedPromptsFailAndAreRefused)
{
    // Declared outside the block so that it outlives the script and the guard, and also catches
    // what they report while being destroyed.
    CapturedFailures failures;
    {
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_question(QStringLiteral("löschen"), QMessageBox::Yes);
        ScopedResponder guard(script);
        // Wrong text: reported, and answered No rather than the scripted Yes.
        EXPECT_EQ(PromptService::ask(nullptr, QStringLiteral("Speichern ?"), QStringLiteral("Frage")), QMessageBox::No);
        // Nothing expected any more: a Yes/No/Cancel question is answered Cancel.
        EXPECT_EQ(PromptService::ask(nullptr, QStringLiteral("Beenden ?"), QStringLiteral("Frage"),
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
                  QMessageBox::Cancel);
        EXPECT_EQ(PromptService::open_file(nullptr, QStringLiteral("Datei"), {}, {}), QString());
    }
    // One message for each of the three calls. The mismatched "Speichern ?" uses up the "löschen"
    // expectation; were it still open at the end of the block, it would be reported as a fourth.
    EXPECT_EQ(failures.messages.size(), 3);
}

TEST(PromptService, ExpectationsNeverShownAreReported)
{
    CapturedFailures failures;
    {
        // Nothing is prompted in this block. The unused expectation is reported while the guard
        // and script are torn down, so the count is checked only after the closing brace.
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_message(QStringLiteral("fehlt"));
        ScopedResponder guard(script);
    }
    ASSERT_EQ(failures.messages.size(), 1);
    EXPECT_TRUE(failures.messages[0].contains(QStringLiteral("fehlt")));
}

TEST(PromptService, FailingResponderReportsEveryPrompt)
{
    CapturedFailures failures;
    // Being declared after the capture, the guard is destroyed first, while the capturing handler
    // is still in place.
    ScopedResponder guard(std::make_shared<FailingResponder>());
    EXPECT_FALSE(PromptService::ask_yes_no(nullptr, QStringLiteral("Sicher ?"), QStringLiteral("Frage")));
    PromptService::message(nullptr, QStringLiteral("Hallo"), QStringLiteral("Info"));
    EXPECT_EQ(PromptService::choose_folder(nullptr, QStringLiteral("Ordner"), {}), QString());
    EXPECT_EQ(failures.messages.size(), 3);
}

TEST(PromptService, ScopedResponderRestoresThePreviousOne)
{
    const auto before = PromptService::responder();
    {
        // This script expects nothing, so its end has no unused expectation to report and the test
        // needs no CapturedFailures.
        ScopedResponder guard(std::make_shared<ScriptedResponder>());
        EXPECT_NE(PromptService::responder(), before);
    }
    EXPECT_EQ(PromptService::responder(), before);
}

TEST(PromptService, FileFiltersTakeBothForms)
{
    // Label and patterns alternate between bars, and ";" separates patterns. Each pattern gains
    // its other case after the given one: "*.bmp;*.gif" becomes "*.bmp *.BMP *.gif *.GIF". "*.*"
    // has no other case and "*.csv *.CSV" already holds both, so neither is doubled. A pattern
    // inside a label stays as it is.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Kavelo Makro        *.MAC|*.mac", "Kavelo Makro        *.MAC (*.mac *.MAC)"},
        {"RS-Code|*.RSC|Alle|*.*", "RS-Code (*.RSC *.rsc);;Alle (*.*)"},
        {"Text (*.txt);;CSV (*.csv *.CSV)", "Text (*.txt *.TXT);;CSV (*.csv *.CSV)"},
        {"Bilder|*.bmp;*.gif", "Bilder (*.bmp *.BMP *.gif *.GIF)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qt_file_filter(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(PromptService, SaveDialogOffersTheFileNameInTheStartFolder)
{
    // A folder of the same name beside it must not swallow the offered name.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Haus")));
    PromptRequest r;
    r.kind = PromptKind::SaveFile;
    r.title = QStringLiteral("Export");
    r.directory = dir.path();
    r.filter = QStringLiteral("Kavelo Projekt *.KVL|*.KVL");
    r.default_suffix = QStringLiteral("KVL");
    r.file_name = QStringLiteral("Haus.KVL");
    QString shown_dir;
    QStringList shown_files;
    // Must be queued before respond(), which does not return until the dialog closes. The lambda
    // writes to locals by reference, which is valid because it runs while respond() is still on
    // the stack.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                shown_dir = d->directory().absolutePath();
                shown_files = d->selectedFiles();
                d->reject();
            }
    });
    DialogResponder responder;
    EXPECT_TRUE(responder.respond(nullptr, r).path.isEmpty());
    EXPECT_EQ(shown_dir, QDir(dir.path()).absolutePath());
    EXPECT_EQ(shown_files, QStringList{QDir(dir.path()).filePath(QStringLiteral("Haus.KVL"))});
}

TEST(PromptService, DialogsNameTheirButtonsInGerman)
{
    // A German program without Qt's translation (none is loaded in this test program).
    set_german_dialogs(true);
    PromptRequest q;
    q.kind = PromptKind::Question;
    q.text = QStringLiteral("Speichern ?");
    q.title = QStringLiteral("Frage");
    q.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QStringList captions;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        // The captions are read before the click, since the click ends the dialog.
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            captions << box->button(b)->text();
        box->button(QMessageBox::No)->click();
    });
    DialogResponder responder;
    EXPECT_EQ(responder.respond(nullptr, q).button, QMessageBox::No);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")}));

    QTemporaryDir dir;
    PromptRequest f;
    f.kind = PromptKind::OpenFile;
    f.title = QStringLiteral("Projekt öffnen");
    f.directory = dir.path();
    QString accept;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                accept = d->labelText(QFileDialog::Accept);
                d->reject();
            }
    });
    EXPECT_TRUE(responder.respond(nullptr, f).path.isEmpty());
    EXPECT_EQ(accept, QString::fromUtf8("Öffnen"));

    // An English program keeps Qt's own texts.
    set_german_dialogs(false);
    // The list still holds the three German captions, which would make the comparison below fail.
    captions.clear();
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        // Qt's own captions can carry an "&" that marks the shortcut key, as in "&Yes"; it is
        // removed so that only the words are compared.
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            captions << box->button(b)->text().remove(QLatin1Char('&'));
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(responder.respond(nullptr, q).button, QMessageBox::Cancel);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")}));
}

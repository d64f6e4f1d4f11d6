// What a user of the studio meets, driven through the program as its main() puts it together:
// the FTP window of the transfer page against a real server on loopback (a refused connection,
// an upload cut short, a download that cannot be stored, the restart question after it, uploads
// and copies from a linked folder) and the RS windows' counter.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/ui/prompt.h"
#include "studio/code_libraries/ui/rs_main.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"
#include "transfer/tests/ftp_window_support.h"
#include "transfer/ui/ftp_main_form.h"

using namespace kvl;
using test::on_next_modal;
using test::wait_until;

namespace {

class UserMeetsStudio : public KorvexFixture {
protected:
    // The studio on a project with one KVLC1 controller at 127.0.0.1 (device 1), on its transfer page.
    // With `through`, the project is opened through that link to its folder.
    void start_on_transfer_page(const QString& through = {})
    {
        int type = 0;
        for (const auto& t : catalogue_types(folder.catalogue_file()))
            if (t.second == QStringLiteral("KVLC1")) type = t.first;
        ASSERT_GT(type, 0);
        Projekt_Daten p;
        SYS_Datensatz s;
        s.Katalog_Nr = qint16(type);
        s.DevNr = 1;
        s.Name = QStringLiteral("Steuerung");
        s.Dev_ID = QStringLiteral("KVLC1");
        s.IP = QStringLiteral("127.0.0.1");
        p.append(s);
        project_folder = QDir(folder.projects_folder()).filePath(QStringLiteral("Anlage"));
        ASSERT_TRUE(QDir().mkpath(project_folder));
        const QString project = QDir(project_folder).filePath(QStringLiteral("Anlage.KVL"));
        ASSERT_TRUE(Projekt_speichern(p, project, QStringLiteral("Anlage")));
        if (!through.isEmpty())
            ASSERT_TRUE(QFile::link(project_folder, through));
        ASSERT_TRUE(start({through.isEmpty() ? project : QDir(through).filePath(QStringLiteral("Anlage.KVL"))}));
        w()->Project_Steps_Click(4);
        w()->choose_system(3, 1);
        ASSERT_TRUE(w()->Transfer_Mode(2)->isEnabled());
    }

    // Opens the FTP window from the transfer page, runs `act` on it while it is shown, then
    // closes it with "Trennen und Beenden".
    void with_ftp_window(const std::function<void(FTP_MainForm*)>& act)
    {
        bool seen = false;
        on_next_modal<FTP_MainForm>(
            [act](FTP_MainForm* f) {
                act(f);
                f->FTP_Progr_beenden()->click();
            },
            &seen);
        w()->Transfer_Mode(2)->click();
        EXPECT_TRUE(seen) << "no FTP window";
    }

    static void connect_to(FTP_MainForm* f, quint16 port, const QString& user, const QString& password)
    {
        f->rhost()->setText(QStringLiteral("127.0.0.1"));
        f->Port()->setText(QString::number(port));
        f->txtUname()->setText(user);
        f->txtPass()->setText(password);
        QTest::mouseClick(f->cmdConnect(), Qt::LeftButton);
    }

    QString project_folder;
};

// A refused connection is reported with the number the link windows use for it (10061), not 0;
// the restart question after the window preselects "Nein", so Enter does not restart the controller.
TEST_F(UserMeetsStudio, FtpRefusedConnectionAndTheRestartQuestion)
{
    start_on_transfer_page();
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("  ")).expect_question(QStringLiteral("System jetzt Neustarten ?"), QMessageBox::No);
    ScopedResponder guard(script);
    const test::ClosedTcpPort closed;
    const quint16 refused = closed.port();
    ASSERT_NE(refused, 0);
    with_ftp_window([&](FTP_MainForm* f) {
        connect_to(f, refused, QStringLiteral("kvl"), QStringLiteral("kvl"));
        EXPECT_TRUE(wait_until([&] { return !script->seen().isEmpty(); }, 15000)) << f->txtCommand()->toPlainText().toStdString();
    });
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    ASSERT_EQ(script->seen().size(), 2);
    const PromptRequest& refusal = script->seen()[0];
    EXPECT_EQ(refusal.title, QStringLiteral("FTP-Fehler"));
    EXPECT_TRUE(refusal.text.startsWith(QStringLiteral(" 10061  "))) << refusal.text.toStdString();
    const PromptRequest& restart = script->seen()[1];
    EXPECT_EQ(restart.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(restart.default_button, QMessageBox::No);
}

// The server stops while a file goes up: the message says how many bytes the connection took
// and that the server did not confirm them, never that the file was sent whole.
TEST_F(UserMeetsStudio, FtpUploadCutShortSaysWhatWasHandedOver)
{
    start_on_transfer_page();
    test::FtpServer server;
    ASSERT_TRUE(server.start());
    const qint64 size = 300000;
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i) bytes[i] = char(i * 7 + i / 251);
    ASSERT_TRUE(test::write_file_bytes(QDir(project_folder).filePath(QStringLiteral("1_big.out")), bytes));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Dateiübertragung fehlgeschlagen"))
        .expect_question(QStringLiteral("System jetzt Neustarten ?"), QMessageBox::No);
    ScopedResponder guard(script);
    with_ftp_window([&](FTP_MainForm* f) {
        connect_to(f, server.port(), server.user(), server.password());
        ASSERT_TRUE(wait_until([&] { return f->commands().session().logged_in() && !f->commands().running(); }, 15000))
            << f->txtCommand()->toPlainText().toStdString();
        QObject::connect(&f->commands().session(), &FtpSession::transfer_progress, f,
                         [&server](qint64 done, qint64) {
                             if (done > 0 && server.running()) server.stop();
                         });
        const int row = test::pane_row_of(*f, 1, QStringLiteral("1_big.out"));
        ASSERT_GT(row, 0);
        f->click_pane(1, row);
        test::run_window_command(*f, [&] { QTest::mouseClick(f->STOR_Button(), Qt::LeftButton); });
    });
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    const QString message = script->seen().value(0).text;
    EXPECT_TRUE(message.contains(QStringLiteral("1_big.out -> big.out: ")));
    EXPECT_TRUE(message.contains(QStringLiteral(" von %1 Bytes an die Verbindung übergeben, Empfang nicht bestätigt").arg(size)))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("gesendet"))) << message.toStdString();
}

// With "KVL" ticked a remote name of 255 bytes becomes a local name of 257: nothing is written,
// and the message gives the local reason, not the server's "226" that confirmed the transfer.
TEST_F(UserMeetsStudio, FtpDownloadThatCannotBeStoredLocallySaysTheLocalReason)
{
    start_on_transfer_page();
    test::FtpServer server;
    const QString remote = QString(251, QLatin1Char('n')) + QStringLiteral(".DAT");
    ASSERT_EQ(remote.size(), 255);
    ASSERT_TRUE(test::write_file_bytes(QDir(server.root()).filePath(remote), "daten"));
    ASSERT_TRUE(server.start());
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(remote + QStringLiteral(": "))
        .expect_question(QStringLiteral("System jetzt Neustarten ?"), QMessageBox::No);
    ScopedResponder guard(script);
    const QStringList before = QDir(project_folder).entryList(QDir::Files | QDir::Hidden);
    with_ftp_window([&](FTP_MainForm* f) {
        ASSERT_TRUE(f->KVL_Opt_check()->isChecked());
        connect_to(f, server.port(), server.user(), server.password());
        ASSERT_TRUE(wait_until([&] { return f->commands().session().logged_in() && !f->commands().running(); }, 15000))
            << f->txtCommand()->toPlainText().toStdString();
        ASSERT_TRUE(wait_until([&] { return test::pane_row_of(*f, 2, remote) > 0; }, 15000));
        f->click_pane(2, test::pane_row_of(*f, 2, remote));
        test::run_window_command(*f, [&] { QTest::mouseClick(f->RETR_Button(), Qt::LeftButton); });
    });
    ASSERT_TRUE(script->all_used()) << script->unused().toStdString();
    const QString message = script->seen().value(0).text;
    EXPECT_TRUE(message.contains(QStringLiteral("File name too long"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("226"))) << message.toStdString();
    EXPECT_EQ(QDir(project_folder).entryList(QDir::Files | QDir::Hidden), before);
}

// Closing one of two RS windows sets the frame's counter to 1 at once; closing the last sets 0.
TEST_F(UserMeetsStudio, RsCounterFollowsAClosedWindow)
{
    ASSERT_TRUE(start({}));
    QLabel* counter = program->frame().RS_Main_ZaehlerLabel();
    w()->mnu_Extras_RSC()->trigger();
    ASSERT_TRUE(wait_until([&] { return library_windows().size() == 1 && counter->text() == QStringLiteral("1"); }));
    auto* first = qobject_cast<RS_Main*>(library_windows()[0]->widget());
    first->action_new()->trigger();
    ASSERT_TRUE(wait_until([&] { return library_windows().size() == 2 && counter->text() == QStringLiteral("2"); }))
        << counter->text().toStdString();
    QTest::mouseClick(first->Schliessen(), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return library_windows().size() == 1; }));
    EXPECT_EQ(counter->text(), QStringLiteral("1"));
    close_library_windows();
    EXPECT_EQ(counter->text(), QStringLiteral("0"));
}

// At the window limit (5, as shipped) "Neu" and "Oeffnen" (after its dialog) of an RS window say
// text 386, a blank, the limit in number formatting (which begins with a blank), a blank and
// text 387, in German and from a language file; no sixth window opens.
TEST_F(UserMeetsStudio, TheRsWindowLimitMessage)
{
    const struct {
        const char* language;
        QMap<int, QString> texts;
        QString said;
    } cases[] = {
        {"German", {}, QStringLiteral("Es können max.  5 RSC-Fenster geladen und geöffnet werden !!")},
        {"English",
         {{386, QStringLiteral("At most")}, {387, QStringLiteral("RSC windows can be open !!")},
          {388, QStringLiteral("(388)")}, {385, QStringLiteral("(385)")}},
         QStringLiteral("At most  5 RSC windows can be open !!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        if (!c.texts.isEmpty())
            ASSERT_FALSE(folder.write_language_file(c.texts).isEmpty());
        ASSERT_TRUE(start({}));
        ASSERT_EQ(program->state().rs.Prog_max_RSCwindows, 5);
        const QString rsc = QDir(folder.path()).filePath(QStringLiteral("Acme.rsc"));
        w()->mnu_Extras_RSC()->trigger();
        ASSERT_TRUE(wait_until([&] { return library_windows().size() == 1; }));
        auto* first = qobject_cast<RS_Main*>(library_windows()[0]->widget());
        ASSERT_TRUE(first);
        for (int n = 2; n <= 5; ++n) {
            first->action_new()->trigger();
            ASSERT_TRUE(wait_until([&] { return library_windows().size() == n; })) << n;
        }
        for (const bool by_open : {false, true}) {
            SCOPED_TRACE(by_open ? "Oeffnen" : "Neu");
            auto recorder = std::make_shared<ScriptedResponder>();
            if (by_open)
                recorder->expect_file(QString(), rsc);
            recorder->expect_message(c.said);
            ScopedResponder guard(recorder);
            (by_open ? first->action_open() : first->action_new())->trigger();
            EXPECT_TRUE(recorder->all_used()) << recorder->unused().toStdString();
            const PromptRequest said = recorder->seen().value(by_open ? 1 : 0);
            EXPECT_EQ(said.text, c.said);
            EXPECT_EQ(said.icon, QMessageBox::Critical);
            EXPECT_EQ(library_windows().size(), 5);
        }
        close_library_windows();
        program.reset();
    }
}

// Uploads and local copies take their folder as downloads do: the folder the user opened is theirs
// however its path is reached; a link below it is not followed. A received folder's link "sub" below
// the project folder, double-clicked: Upload and "Kopieren" are refused and name the link, nothing
// is sent or copied. The twin: the project opened through a linked folder with a blank and an
// umlaut in its name, into its own sub-folder: the file goes up and is copied.
TEST_F(UserMeetsStudio, FtpUploadAndCopyFromALinkedSubFolderAreRefused)
{
    test::FtpServer server;
    ASSERT_TRUE(server.start());
    QTemporaryDir outside, links;
    ASSERT_TRUE(test::write_file_bytes(QDir(outside.path()).filePath(QStringLiteral("1_geheim.out")), "elsewhere"));
    const QString through = QDir(links.path()).filePath(QStringLiteral("Projekte Ü"));
    const struct {
        bool through_link;
        QString sub;
        QString file;
        QString sent; // the name on the server; "" when refused
    } cases[] = {{false, QStringLiteral("sub"), QStringLiteral("1_geheim.out"), {}},
                 {true, QStringLiteral("Eigener Ordner"), QStringLiteral("1_daten.out"), QStringLiteral("daten.out")}};
    for (const auto& c : cases) {
        const std::string trace = c.sub.toStdString();
        const bool refused = c.sent.isEmpty();
        program.reset();
        start_on_transfer_page(c.through_link ? through : QString());
        const QString real_sub = QDir(project_folder).filePath(c.sub);
        if (refused) {
            ASSERT_TRUE(QFile::link(outside.path(), real_sub));
        } else {
            ASSERT_TRUE(QDir().mkpath(real_sub));
            ASSERT_TRUE(test::write_file_bytes(QDir(real_sub).filePath(c.file), "mine"));
        }
        const QString shown_sub = QDir(c.through_link ? through : project_folder).filePath(c.sub);
        const QString refusal = shown_sub + QStringLiteral(": ein symbolischer Verweis auf ") + outside.path();
        auto script = std::make_shared<ScriptedResponder>();
        if (refused)
            script->expect_message(refusal).expect_message(refusal);
        script->expect_question(QStringLiteral("System jetzt Neustarten ?"), QMessageBox::No);
        ScopedResponder guard(script);
        with_ftp_window([&](FTP_MainForm* f) {
            connect_to(f, server.port(), server.user(), server.password());
            ASSERT_TRUE(wait_until([&] { return f->commands().session().logged_in() && !f->commands().running(); }, 15000))
                << f->txtCommand()->toPlainText().toStdString();
            const int folder_row = test::pane_row_of(*f, 1, QLatin1Char('[') + c.sub + QLatin1Char(']'));
            ASSERT_GT(folder_row, 0) << trace;
            f->double_click_pane(1, folder_row);
            ASSERT_EQ(f->local_folder(), shown_sub) << trace;
            const int row = test::pane_row_of(*f, 1, c.file);
            ASSERT_GT(row, 0) << trace;
            f->click_pane(1, row);
            QTest::mouseClick(f->STOR_Button(), Qt::LeftButton);
            ASSERT_TRUE(wait_until(
                [&] {
                    return !f->commands().running() && f->STOR_Button()->isEnabled() &&
                           (refused ? !script->seen().isEmpty() : QFileInfo::exists(QDir(server.root()).filePath(c.sent)));
                },
                20000))
                << trace << ": " << f->txtCommand()->toPlainText().toStdString();
            // "Kopieren" there, "Einfügen" in the project folder.
            f->click_pane(1, test::pane_row_of(*f, 1, c.file));
            f->local_copy();
            f->double_click_pane(1, test::pane_row_of(*f, 1, QStringLiteral(" ..")));
            f->local_paste();
        });
        EXPECT_TRUE(script->all_used()) << trace << ": " << script->unused().toStdString();
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files), refused ? QStringList() : QStringList{c.sent}) << trace;
        EXPECT_EQ(QFileInfo::exists(QDir(project_folder).filePath(c.file)), !refused) << trace;
    }
}

// The left menu's step pictures: the label stands clear of the step's numbered circle (at least two
// empty pixel rows between them) and whole inside the picture; "System Eigenschaften" in two lines
// under the "3" among them.
TEST_F(UserMeetsStudio, StepLabelsStandClearOfTheirNumbers)
{
    ASSERT_TRUE(start({write_project(folder, catalogue_types(folder.catalogue_file()))}));
    for (int i = 0; i < 5; ++i) {
        auto* b = w()->findChild<QToolButton*>(QStringLiteral("Project_Steps_%1").arg(i));
        ASSERT_TRUE(b) << i;
        const QImage pic = b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
        // Rows holding the coloured circle and rows holding the black label.
        int circle_last = -1, label_first = -1, label_last = -1;
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x) {
                const QColor c = pic.pixelColor(x, y);
                if (c.alpha() < 48)
                    continue;
                if (qMax(c.red(), qMax(c.green(), c.blue())) > 60) {
                    circle_last = qMax(circle_last, y);
                } else {
                    if (label_first < 0)
                        label_first = y;
                    label_last = y;
                }
            }
        ASSERT_GE(circle_last, 0) << i;
        ASSERT_GE(label_first, 0) << i;
        EXPECT_GE(label_first - circle_last, 3) << "step " << i << ": circle to row " << circle_last << ", label from row "
                                                << label_first;
        EXPECT_LT(label_last, pic.height() - 1) << "step " << i << ": the label reaches the picture's edge";
        if (i == 2) {
            EXPECT_GE(label_last - label_first, 12) << "two lines";
        }
    }
}

} // namespace


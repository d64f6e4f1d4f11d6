// What a user of the studio meets, driven through the program as its main() puts it together:
// the FTP window of the transfer page against a real server on loopback (a refused connection,
// an upload cut short, the restart question after it) and the RS windows' counter.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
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
    void start_on_transfer_page()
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
        ASSERT_TRUE(start({project}));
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

} // namespace


// The window the user works in is theirs again after the link's messages and dialogs: the response
// editor over the maximised main window, the terminal, the main window; against a real `tolvane`.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/ui/prompt.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"
#include "studio/link/ui/rs_eingabe.h"
#include "studio/link/ui/terminal_window.h"
#include "studio/response_eib/ui/bidi_main_form.h"
#include "studio/response_eib/ui/bidi_strip.h"

using namespace kvl;
using test::answer_when_shown;
using test::on_next_modal;
using test::wait_until;

namespace {

std::string active_title()
{
    QWidget* a = QApplication::activeWindow();
    return a ? a->metaObject()->className() + std::string(" ") + a->windowTitle().toStdString() : "none";
}

class UserMeetsLinkWindows : public KorvexFixture {
protected:
    // The studio, maximised, on a project of every catalogue type, with `tolvane` serving that
    // project; the link's settings point at the server (not connected yet). Real message boxes.
    void start_with_server()
    {
        project = write_project(folder, catalogue_types(folder.catalogue_file()));
        ASSERT_TRUE(start({project}));
        ASSERT_TRUE(server.start({project})) << server.label().toStdString() << server.error_output().toStdString();
        Schnittstellen_Parameter& p = link().Verbindungs_Param();
        p.Selektion = 2;
        p.IP_Addr = QStringLiteral("127.0.0.1");
        p.TCP_Port = server.port();
        dialogs = std::make_unique<ScopedResponder>(std::make_shared<DialogResponder>());
    }
    // Connected and served (the server answered): a server that ends such a link broke it off; one
    // that closes a connection at once without a word serves another client.
    void connect_link()
    {
        link().Verbindung_herstellen();
        ASSERT_TRUE(wait_until([&] { return link().tcp_state() == TcpState::Connected; }, 8000));
        ASSERT_TRUE(wait_until(
            [&] {
                if (link().pending_line().isEmpty() && !link().Empfang_Antwort().contains("HALLO"))
                    link().put_line("HALLO\r\n");
                return link().Empfang_Antwort().contains("HALLO");
            },
            10000))
            << "not served";
        link().clear_send_buffer();
        link().clear_Empfang_Antwort();
    }
    DeviceLink& link() { return *program->link(); }
    static void activate(QWidget* w)
    {
        w->activateWindow();
        ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == w; })) << active_title();
    }
    // The response editor of the first RS-232 input port, active over the main window; `act` runs
    // in it, then it closes.
    void in_response_editor(const std::function<void(BIDI_MainForm*)>& act)
    {
        const int count = int(program->state().projekt.upper());
        bool opened = false;
        for (int sys = 1; sys <= count && !opened; ++sys) {
            const int row = port_row(sys, QStringLiteral("RSC"), true);
            if (!row)
                continue;
            on_next_modal<BIDI_MainForm>(
                [&](BIDI_MainForm* e) {
                    activate(e);
                    if (!testing::Test::HasFatalFailure())
                        act(e);
                    e->close();
                },
                &opened);
            w()->Port_Neu_Button(row)->click();
        }
        ASSERT_TRUE(opened) << "no system has a response editor";
    }

    QString project;
    test::TolvaneProcess server;
    std::unique_ptr<ScopedResponder> dialogs;
};

} // namespace

// The server goes away while the user works in the response editor over the maximised main window:
// "… wurde durch Server getrennt !" is shown over the editor, and the editor is the active window
// afterwards, not left behind the main window.
TEST_F(UserMeetsLinkWindows, TheResponseEditorIsInFrontAfterALinkMessage)
{
    start_with_server();
    ASSERT_TRUE(program->frame().isMaximized());
    connect_link();
    in_response_editor([&](BIDI_MainForm* e) {
        QPointer<QWidget> over;
        QString text;
        answer_when_shown<QMessageBox>([&](QMessageBox* box) {
            over = box->parentWidget();
            text = box->text();
            box->accept();
        });
        server.stop();
        ASSERT_TRUE(wait_until([&] { return !text.isEmpty(); }, 10000)) << "no message";
        EXPECT_TRUE(text.endsWith(QStringLiteral("- wurde durch Server getrennt !"))) << text.toStdString();
        EXPECT_EQ(over.data(), e);
        EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == e; }, 3000)) << active_title();
        EXPECT_TRUE(e->isVisible());
    });
}

// The editor's monitor button with the link closed: the connection dialog comes over the editor,
// and after "Abbrechen" the editor is the active window again.
TEST_F(UserMeetsLinkWindows, TheResponseEditorIsInFrontAfterTheConnectionDialog)
{
    start_with_server();
    in_response_editor([&](BIDI_MainForm* e) {
        QPointer<QWidget> over;
        bool shown = false;
        answer_when_shown<RS_EINGABE>([&](RS_EINGABE* d) {
            over = d->parentWidget();
            shown = true;
            d->cancel_button()->click();
        });
        e->toggle_strip();
        QTest::mouseClick(e->strip()->monitor_button(), Qt::LeftButton);
        ASSERT_TRUE(wait_until([&] { return shown; }, 5000)) << "no connection dialog";
        EXPECT_EQ(over.data(), e);
        EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == e; }, 3000)) << active_title();
    });
}

// The server goes away while the user works in the terminal, and a second message comes while the
// first is still open: both go over the terminal (not over the first box), and the terminal is
// the active window after them.
TEST_F(UserMeetsLinkWindows, ASecondMessageWhileTheFirstIsOpenAlsoGoesOverTheTerminal)
{
    start_with_server();
    connect_link();
    w()->mnu_Extras_Terminal()->trigger();
    KVL_Studio_Terminal* terminal = LinkWindows::of(link()).terminal();
    ASSERT_NE(terminal, nullptr);
    activate(terminal);
    QPointer<QWidget> first_over;
    QPointer<QWidget> second_over;
    const QString second = QStringLiteral("zweite Meldung");
    answer_when_shown<QMessageBox>([&](QMessageBox* box) {
        first_over = box->parentWidget();
        EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == box; })) << active_title();
        on_next_modal<QMessageBox>([&](QMessageBox* b) {
            if (b->text() == second)
                second_over = b->parentWidget();
            b->accept();
        });
        Q_EMIT link().message_requested(second, QStringLiteral("Verbindung"), false);
        box->accept();
    });
    server.stop();
    ASSERT_TRUE(wait_until([&] { return !first_over.isNull(); }, 10000)) << "no message";
    EXPECT_EQ(first_over.data(), terminal);
    EXPECT_EQ(second_over.data(), terminal);
    EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == terminal; }, 3000)) << active_title();
}

// A command sent from the terminal with the link closed: the connection dialog comes over the
// terminal and connects. The user then works in the main window: the next link message goes over
// the main window, which is active after it.
TEST_F(UserMeetsLinkWindows, AfterConnectingFromTheTerminalTheMainWindowGetsTheNextMessage)
{
    start_with_server();
    w()->mnu_Extras_Terminal()->trigger();
    KVL_Studio_Terminal* terminal = LinkWindows::of(link()).terminal();
    ASSERT_NE(terminal, nullptr);
    activate(terminal);
    QPointer<QWidget> dialog_over;
    answer_when_shown<RS_EINGABE>([&](RS_EINGABE* d) {
        dialog_over = d->parentWidget();
        d->COM_Sel(2)->setChecked(true);
        d->editHostName()->setText(QStringLiteral("127.0.0.1"));
        d->editPortNr()->setText(QString::number(server.port()));
        d->ok_button()->click();
    });
    terminal->EingabeKommando()->setEditText(QStringLiteral("GetClock"));
    QTest::mouseClick(terminal->Sys_Command(8), Qt::LeftButton); // "Senden"
    ASSERT_TRUE(wait_until([&] { return link().tcp_state() == TcpState::Connected; }, 8000));
    EXPECT_EQ(dialog_over.data(), terminal);

    QWidget* frame = &program->frame();
    activate(frame);
    QPointer<QWidget> over;
    answer_when_shown<QMessageBox>([&](QMessageBox* box) {
        over = box->parentWidget();
        box->accept();
    });
    server.stop();
    ASSERT_TRUE(wait_until([&] { return !over.isNull(); }, 10000)) << "no message";
    EXPECT_EQ(over.data(), frame);
    EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == frame; }, 3000)) << active_title();
}

// The designer over a long session and on a desktop with a window manager: a message of the link
// comes above the simulation's toolbox, the floating toolbox comes back where it was after a
// simulation, and round after round of a day's work (pages with large pictures, the link lost
// during a simulation, print-outs, the kit, a new project) leaves no window, modal state, grab or
// cursor behind: a new dialog still paints and takes typing.
//
// The session tests (DesktopSession.*) run on a private Xvfb with openbox, started by the
// UserMeetsDesktop tests; run alone they are skipped. KVL_SOAK_ROUNDS sets the number of rounds of
// the long session (a few in the suite; 60 take about as long as the session that was reported):
//   KVL_SOAK_ROUNDS=60 kvl_pandrel_tests --gtest_filter='UserMeetsDesktopSessions/*LongSession*'
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "apps/pandrel/tests/private_desktop.h"
#include "common/ini_file.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "designer/core/panel_records.h"
#include "designer/core/ui/new_item_dialogs.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/panel_simulation.h"
#include "designer/export/ui/print_management.h"
#include "designer/link/ui/rs_eingabe.h"
#include "designer/properties/ui/button_kit_window.h"
#include "designer/properties/ui/property_dialogs.h"
#include "virtual_server/tests/tolvane_process.h"

using namespace kvl;
using test::on_next_modal;
using test::wait_until;

namespace {

// Shows each prompt as the program does, in a real box, and closes the box once it is on the
// screen: a message with its OK, a question with its escape button (No, Abbrechen). File dialogs
// are cancelled. `on_shown` runs first on each box shown.
class ClosingResponder : public PromptResponder {
public:
    PromptAnswer respond(QWidget* parent, const PromptRequest& r) override
    {
        texts << r.text;
        if (r.kind != PromptKind::Message && r.kind != PromptKind::Question) {
            PromptAnswer a;
            a.button = QMessageBox::Cancel;
            return a;
        }
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [this, poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
                return;
            poll->stop();
            poll->deleteLater();
            if (on_shown)
                on_shown(box);
            QAbstractButton* b = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
            if (b)
                b->click();
        });
        poll->start();
        return DialogResponder().respond(parent, r);
    }
    bool said(const QString& part) const { return !texts.filter(part).isEmpty(); }

    QStringList texts;
    std::function<void(QMessageBox*)> on_shown;
};

// Files open in this process (a leak of sockets, pipes or decoder processes shows here).
int open_files()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Objects of the program (the application's and every top-level window's), and their timers.
struct ObjectCount {
    qsizetype objects = 0;
    qsizetype timers = 0;
};
ObjectCount object_count()
{
    ObjectCount n;
    QList<QObject*> roots{qApp};
    for (QWidget* w : QApplication::topLevelWidgets())
        roots << w;
    for (QObject* r : roots) {
        n.objects += 1 + r->findChildren<QObject*>().size();
        n.timers += r->findChildren<QTimer*>().size();
    }
    return n;
}

// Share of a picture that is not black.
double not_black(const QImage& image)
{
    if (image.isNull())
        return 0;
    qint64 lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 32)
                ++lit;
    return double(lit) / (double(image.width()) * image.height());
}

// What a session must not leave behind after a round: each entry names what is left.
QStringList left_behind()
{
    QStringList out;
    if (QWidget* w = QApplication::activeModalWidget())
        out << QStringLiteral("modal %1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->windowTitle());
    if (QGuiApplication::modalWindow())
        out << QStringLiteral("modal window %1").arg(QGuiApplication::modalWindow()->title());
    if (QWidget* w = QApplication::activePopupWidget())
        out << QStringLiteral("popup %1").arg(QLatin1String(w->metaObject()->className()));
    if (QWidget* w = QWidget::mouseGrabber())
        out << QStringLiteral("mouse grab %1").arg(QLatin1String(w->metaObject()->className()));
    if (QWidget* w = QWidget::keyboardGrabber())
        out << QStringLiteral("keyboard grab %1").arg(QLatin1String(w->metaObject()->className()));
    if (QGuiApplication::overrideCursor())
        out << QStringLiteral("override cursor %1").arg(int(QGuiApplication::overrideCursor()->shape()));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal())
            out << QStringLiteral("visible modal %1").arg(QLatin1String(w->metaObject()->className()));
    return out;
}

// The designer through rounds of a day's work, with the virtual server as its link.
class LongSession : public test::PandrelAssembled {
protected:
    void SetUp() override
    {
        PandrelAssembled::SetUp();
        panel_ = copy_demo();
        ASSERT_FALSE(panel_.isEmpty());
        studio_ = QDir(folder.projects_folder()).filePath(QStringLiteral("Demo/Demo.KVL"));
        ASSERT_TRUE(start({panel_}));
        ASSERT_TRUE(program->state().project_open());
        // Pages with large pictures: every page's background is a picture of 2400 x 1800.
        QImage big(2400, 1800, QImage::Format_RGB888);
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width(); ++x)
                big.setPixelColor(x, y, QColor(x % 256, y % 256, (x + y) % 256));
        const QDir dir = QFileInfo(panel_).dir();
        for (qint32 id = 1; program->state().Dateien.Datei_Seiten().valid_id(id); ++id)
            ASSERT_TRUE(big.save(dir.filePath(page_picture(id)), "BMP"));
        responder_ = std::make_shared<ClosingResponder>();
        guard_ = std::make_unique<ScopedResponder>(responder_);
    }
    void TearDown() override
    {
        guard_.reset();
        server_.reset();
        PandrelAssembled::TearDown();
    }
    static int rounds()
    {
        const int n = qEnvironmentVariableIntValue("KVL_SOAK_ROUNDS");
        return n > 0 ? n : 3;
    }

    // Every page of the open project in the editor.
    void open_pages()
    {
        PanelFiles& files = program->state().Dateien;
        for (qint32 id = 1; files.Datei_Seiten().valid_id(id); ++id)
            if (const auto page = files.read_page(id); page && page->Deleted == 0)
                program->pages().Seite_im_Editor_oeffnen(id);
    }

    // Linked to a fresh server (answering), then a simulation.
    void link_and_simulate()
    {
        server_ = std::make_unique<test::TolvaneProcess>();
        ASSERT_TRUE(server_->start({studio_})) << server_->error_output().toStdString();
        on_next_modal<pandrel::RS_EINGABE>([this](pandrel::RS_EINGABE* d) {
            d->COM_Sel(2)->setChecked(true);
            d->editHostName()->setText(QStringLiteral("127.0.0.1"));
            d->editPortNr()->setText(QString::number(server_->port()));
            d->ok_button()->click();
        });
        program->link()->show_connection_dialog();
        DesignerLink& link = program->link()->link();
        ASSERT_TRUE(wait_until([&] { return link.tcp_state() == TcpState::Connected; }, 8000))
            << responder_->texts.join(QLatin1Char('|')).toStdString();
        // Served: it answers (a server killed before that turns the designer away instead).
        ASSERT_TRUE(server_shows(QStringLiteral("HALLO"), QStringLiteral("HALLO.BACK")));
        ASSERT_TRUE(wait_until([&] { return link.Direktkommando_Flag() == 0; }));
        if (pandrel::KVL_Studio_Terminal* t = program->link()->terminal())
            t->hide();
        Design_Toolbox* tb = program->frame().toolbox();
        ASSERT_TRUE(tb);
        QTest::mouseClick(tb->Design_Action(5), Qt::LeftButton);
        ASSERT_TRUE(program->simulation()->running());
    }

    // The server lost during a simulation: the message, then the end of the simulation.
    void lose_link_in_simulation()
    {
        ASSERT_NO_FATAL_FAILURE(link_and_simulate());
        const qsizetype said = responder_->texts.size();
        server_->process().kill();
        ASSERT_TRUE(wait_until([&] { return responder_->texts.size() > said; }, 8000)) << "the lost link was not said";
        EXPECT_TRUE(responder_->texts.constLast().contains(QStringLiteral("- wurde durch Server getrennt !")))
            << responder_->texts.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(program->simulation()->frame());
        program->simulation()->frame()->Design_Action6()->click();
        ASSERT_FALSE(program->simulation()->running());
    }

    // Two print-outs of the start page into PDF files.
    void print_twice()
    {
        for (int copy = 0; copy < 2; ++copy) {
            Druck_Einstellungen einst;
            einst.Drucker = 0;
            einst.Ausrichtung = qint16(1 + copy);
            einst.Pdf_Datei = QDir(out_.path()).filePath(QStringLiteral("druck%1.pdf").arg(copy));
            bool printed = false;
            on_next_modal<Design_Print_Management>([&](Design_Print_Management* d) {
                printed = d->Design_drucken(einst);
                d->reject();
            });
            program->frame().run(DesignerCommand::DruckManagement);
            EXPECT_TRUE(printed) << "print-out " << copy;
        }
    }

    // The button kit opened and closed.
    void use_kit()
    {
        program->frame().run(DesignerCommand::Baukasten);
        Design_Button_Baukasten* kit = program->properties().button_kit();
        ASSERT_TRUE(kit);
        QPointer<QWidget> sub = kit->parentWidget();
        ASSERT_TRUE(sub);
        sub->close();
        ASSERT_TRUE(wait_until([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sub.isNull();
        }));
    }

    // A new project, then the demo again.
    void new_project(int round)
    {
        on_next_modal<Design_New_Project>([round](Design_New_Project* d) {
            d->Projektname()->setText(QStringLiteral("Lang %1").arg(round));
            d->ok_button()->click();
        });
        program->frame().run(DesignerCommand::Neu);
        EXPECT_TRUE(program->state().PROJEKT_Name.contains(QStringLiteral("Lang %1").arg(round)))
            << program->state().PROJEKT_Name.toStdString();
        program->frame().Projektdatei_Vorgabe = panel_;
        program->frame().run(DesignerCommand::Oeffnen);
        ASSERT_TRUE(program->state().project_open());
    }

    // "Neue Seite erstellen" from the toolbox: on the screen it shows its controls, not black,
    // and the name typed into its window arrives in its name field.
    void new_page_dialog_works(int round)
    {
        Design_Toolbox* tb = program->frame().toolbox();
        ASSERT_TRUE(tb);
        ASSERT_TRUE(wait_until([&] { return tb->isVisible(); }));
        const QString name = QStringLiteral("seite%1").arg(round);
        bool shown = false;
        double lit = 0;
        QString typed;
        on_next_modal<Design_New_Page>(
            [&](Design_New_Page* d) {
                QWindow* w = d->windowHandle();
                if (wait_until([&] { return w && w->isExposed(); })) {
                    // What reached the screen (the window's backing store under offscreen).
                    QApplication::processEvents();
                    lit = not_black(d->screen()->grabWindow(d->winId()).toImage());
                    // Keys go where the focus is: the typing starts once the dialog is the active
                    // window with its name field focused, as a user's would (a window manager
                    // under load activates a window some time after it is shown).
                    wait_until([&] { return d->isActiveWindow() && d->PageName()->hasFocus(); });
                    for (QChar c : name)
                        QTest::keyClick(w, c.toLatin1());
                    typed = d->PageName()->text();
                }
                d->cancel_button()->click();
            },
            &shown);
        tb->Design_Action_PagePlus()->click();
        ASSERT_TRUE(shown);
        EXPECT_GT(lit, 0.5) << "the dialog did not paint";
        EXPECT_EQ(typed, name) << "the dialog took no typing";
    }

    void soak()
    {
        int windows = -1, files = -1;
        ObjectCount objects;
        for (int round = 1; round <= rounds(); ++round) {
            SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
            open_pages();
            ASSERT_NO_FATAL_FAILURE(lose_link_in_simulation());
            print_twice();
            ASSERT_NO_FATAL_FAILURE(use_kit());
            ASSERT_NO_FATAL_FAILURE(new_project(round));
            // Deleted windows go at the next turn of the event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(left_behind(), QStringList());
            const int now_windows = int(QApplication::topLevelWidgets().size());
            const int now_files = open_files();
            const ObjectCount now_objects = object_count();
            std::printf("round %d: %d top-level widgets, %d open files, %d objects, %d timers\n", round, now_windows,
                        now_files, int(now_objects.objects), int(now_objects.timers));
            std::fflush(stdout);
            // The first round makes what lives for the session (the terminal, the kit's frame).
            if (round == 2) {
                windows = now_windows;
                files = now_files;
                objects = now_objects;
            } else if (round > 2) {
                EXPECT_LE(now_windows, windows) << "top-level widgets left behind";
                EXPECT_LE(now_files, files + 2) << "open files left behind";
                EXPECT_LE(now_objects.objects, objects.objects) << "objects left behind";
                EXPECT_LE(now_objects.timers, objects.timers) << "timers left behind";
            }
            ASSERT_NO_FATAL_FAILURE(new_page_dialog_works(round));
        }
    }

    QString ini_toolbox(const char* key) const
    {
        return INI_lesen(program->state().INI_Datei, QStringLiteral("RVP_OPTIONS"), QLatin1String(key));
    }

    QString panel_, studio_;
    std::unique_ptr<test::TolvaneProcess> server_;
    QTemporaryDir out_;
    std::shared_ptr<ClosingResponder> responder_;
    std::unique_ptr<ScopedResponder> guard_;
};

// The same on a desktop: the session tests below.
class DesktopSession : public LongSession {
protected:
    void SetUp() override
    {
        if (!test::on_private_desktop())
            GTEST_SKIP() << "runs on a private desktop (UserMeetsDesktopSessions)";
        LongSession::SetUp();
    }
};

class UserMeetsLongSession : public LongSession {};

// The session on the screen, as a user meets it: the window manager (openbox) stacks and places.
class UserMeetsDesktop : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_F(UserMeetsLongSession, EveryRoundLeavesNewDialogsPaintingAndTakingTyping)
{
    soak();
}

TEST_F(DesktopSession, LongSession)
{
    soak();
}

// The link lost during a simulation: its message comes above the simulation's toolbox, which
// is still kept in front of every other window while the message shows, and after it.
TEST_F(DesktopSession, LinkLostDuringASimulation)
{
    ASSERT_NO_FATAL_FAILURE(link_and_simulate());
    Simulations_Frame* frame = program->simulation()->frame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(wait_until([&] { return frame->windowHandle() && frame->windowHandle()->isExposed(); }));
    const quint64 frame_id = frame->winId();
    ASSERT_TRUE(wait_until([&] { return test::kept_above(frame_id); })) << "the toolbox is not kept on top";

    bool shown = false, box_above = false, frame_kept_above = false;
    QList<quint64> order;
    responder_->on_shown = [&](QMessageBox* box) {
        shown = true;
        const quint64 box_id = box->winId();
        // The window manager has stacked the box once it lists it.
        box_above = wait_until([&] {
            order = test::stacking_order();
            return order.contains(box_id) && order.indexOf(box_id) > order.indexOf(frame_id);
        }, 3000);
        frame_kept_above = test::kept_above(frame_id);
    };
    server_->process().kill();
    ASSERT_TRUE(wait_until([&] { return shown; }, 8000)) << "the lost link was not said";
    EXPECT_TRUE(responder_->said(QStringLiteral("Verbindung"))) << responder_->texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(box_above) << "the message lies under the simulation's toolbox";
    EXPECT_TRUE(frame_kept_above);
    // The message closed: the toolbox is on top still.
    EXPECT_TRUE(wait_until([&] { return test::kept_above(frame_id); }));
    frame->Design_Action6()->click();
    EXPECT_FALSE(program->simulation()->running());
}

// The floating toolbox comes back where it was after each of three simulations, on the screen
// and in the program's idea of it: at the place the program gave it at start, and after the user
// moved it through the window manager.
TEST_F(DesktopSession, ToolboxBackWhereItWas)
{
    Design_Toolbox* tb = program->frame().toolbox();
    ASSERT_TRUE(tb);
    pandrel::MDIForm1& main = program->frame();
    const auto shown = [&] {
        return tb->isVisible() && tb->windowHandle() && tb->windowHandle()->isExposed() && main.windowHandle()
               && main.windowHandle()->isExposed() && !main.isMinimized();
    };
    ASSERT_TRUE(wait_until(shown));
    const QRect screen = main.screen()->availableGeometry();
    for (const char* place : {"as started", "moved by the user"}) {
        SCOPED_TRACE(place);
        if (QByteArray(place) == "moved by the user") {
            const QPoint to(screen.right() - 300, screen.top() + 120);
            test::move_on_screen(tb->windowHandle()->winId(), to);
            ASSERT_TRUE(wait_until([&] { return test::screen_rect(tb->windowHandle()->winId()).topLeft() == to && tb->geometry().topLeft() == to; }));
        }
        const QRect before = test::screen_rect(tb->windowHandle()->winId());
        ASSERT_TRUE(before.isValid());
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            QTest::mouseClick(tb->Design_Action(5), Qt::LeftButton);
            ASSERT_TRUE(program->simulation()->running());
            // Minimised by the window manager (not only asked to be).
            ASSERT_TRUE(wait_until([&] { return main.isMinimized() && !main.windowHandle()->isExposed(); }));
            Simulations_Frame* frame = program->simulation()->frame();
            ASSERT_TRUE(wait_until([&] { return frame->windowHandle() && frame->windowHandle()->isExposed(); }));
            // The simulation's frame stands where the toolbox stood (its inner area below the
            // window manager's title).
            const QRect in_place = test::screen_rect(frame->winId());
            EXPECT_LE(std::abs(in_place.x() - before.x()), 10) << in_place.x() << "," << in_place.y();
            EXPECT_TRUE(in_place.y() >= before.y() && in_place.y() <= before.y() + 40) << in_place.x() << "," << in_place.y();
            frame->Design_Action6()->click();
            ASSERT_FALSE(program->simulation()->running());
            ASSERT_TRUE(wait_until(shown)) << "toolbox visible " << tb->isVisible() << " exposed "
                                           << tb->windowHandle()->isExposed() << ", main exposed "
                                           << main.windowHandle()->isExposed() << " minimised " << main.isMinimized();
            // Once the window manager has placed it: where it was before, and that is the place
            // the program keeps.
            EXPECT_TRUE(wait_until([&] { return test::screen_rect(tb->windowHandle()->winId()) == before; }, 3000))
                << "before " << before.x() << "," << before.y() << ", after " << test::screen_rect(tb->windowHandle()->winId()).x()
                << "," << test::screen_rect(tb->windowHandle()->winId()).y();
            tb->save_position();
            EXPECT_EQ(Val(ini_toolbox("Toolbox_Left")), pixels_to_twips(before.x()));
            EXPECT_EQ(Val(ini_toolbox("Toolbox_Top")), pixels_to_twips(before.y()));
        }
    }
}

TEST_P(UserMeetsDesktop, OnAPrivateDesktop)
{
    test::PrivateDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << desktop.missing().toStdString();
    const test::PrivateDesktop::Session s = desktop.run_session(QStringLiteral("DesktopSession.") + QLatin1String(GetParam()));
    EXPECT_TRUE(s.passed()) << s.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(UserMeetsDesktopSessions, UserMeetsDesktop,
                         ::testing::Values("LinkLostDuringASimulation", "ToolboxBackWhereItWas", "LongSession"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

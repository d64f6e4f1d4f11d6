// The studio as the program puts it together, driven as a user drives it: the command-syntax
// designer across a project change, the "Neu" question of the editors, the end of the program
// with unsaved changes, the connection dialog's cancel and the terminal after a failed link.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "apps/korvex/tests/korvex_fixture.h"
#include "command_designer/ui/protokoll_main_form.h"
#include "command_designer/ui/studio_designer.h"
#include "common/ui/file_commands.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "studio/core/ui/system_dialogs.h"
#include "studio/core/workspace_views.h"
#include "studio/events/ui/email_form.h"
#include "studio/events/ui/funk_config.h"
#include "studio/events/ui/input_config.h"
#include "studio/events/ui/mac_main_form.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"
#include "studio/link/ui/rs_eingabe.h"
#include "studio/link/ui/terminal_window.h"
#include "studio/response_eib/ui/bidi_main_form.h"
#include "studio/response_eib/ui/eib_dialogs.h"
#include "studio/response_eib/ui/eib_main_form.h"

using namespace kvl;
using test::answer_when_shown;
using test::on_next_modal;
using test::wait_until;

namespace {

// Notes every prompt with the window it was shown over; questions get `answer` (No unless set).
class Recorder : public PromptResponder {
public:
    struct Seen {
        PromptRequest request;
        QPointer<QWidget> parent;
    };
    QList<Seen> seen;
    QMessageBox::StandardButton answer = QMessageBox::No;
    PromptAnswer respond(QWidget* parent, const PromptRequest& r) override
    {
        seen.append({r, parent});
        PromptAnswer a;
        a.button = r.kind == PromptKind::Question ? answer : QMessageBox::Ok;
        return a;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Seen& s : seen)
            out << s.request.text;
        return out;
    }
};

class KorvexLastParts : public KorvexFixture {
protected:
    // The shipped demo project, copied into the test's program folder.
    QString demo_project()
    {
        const QString from = QDir(test::program_dir()).filePath(QStringLiteral("Projekte/Demo/Demo.KVL"));
        const QString folder = QDir(folder_path()).filePath(QStringLiteral("Demo"));
        QDir().mkpath(folder);
        const QString to = QDir(folder).filePath(QStringLiteral("Demo.KVL"));
        EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString();
        return to;
    }
    QString folder_path() const { return folder.projects_folder(); }

    // Index (1..n) of the first system of catalogue type `code`, 0 when none.
    int system_of_type(const QString& code)
    {
        const auto& systems = program->state().projekt.SYS_Daten;
        for (size_t i = 1; i < systems.size(); ++i)
            if (systems[i].Dev_ID.trimmed() == code)
                return int(i);
        return 0;
    }

    // The systems the designer lists, opened from the EIB editor of the first EIB system and
    // cancelled, the editor closed after it.
    QStringList designer_systems_from_eib_editor()
    {
        const int sys = system_of_type(QStringLiteral("KVLEIB1"));
        EXPECT_GT(sys, 0);
        const int row = port_row(sys, QStringLiteral("EIB"), false);
        EXPECT_GT(row, 0);
        QStringList systems;
        bool seen = false;
        on_next_modal<EIB_MainForm>(
            [&](EIB_MainForm* editor) {
                on_next_modal<Protokoll_Main_Form>([&](Protokoll_Main_Form* d) {
                    for (int i = 0; i < d->System_Auswahl(0)->count(); ++i)
                        systems << d->System_Auswahl(0)->itemText(i).trimmed();
                    d->Abbrechen()->click();
                });
                editor->open_designer();
                editor->close();
            },
            &seen);
        w()->Port_Neu_Button(row)->click();
        EXPECT_TRUE(seen) << "no EIB editor";
        return systems;
    }
};

bool shown(QWidget* w)
{
    return w && !w->isHidden() && w->isEnabled();
}

// The program's end called QCoreApplication::exit(): every later modal exec would return at
// once. A short run of the application's own loop clears that.
void clear_program_end()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

} // namespace

// Projekt > Schließen and Neu unload the one designer the studio keeps: the next use from the
// EIB editor lists the new project's system (device 90), not the demo's five.
TEST_F(KorvexLastParts, TheDesignerFollowsTheOpenProject)
{
    ASSERT_TRUE(start({demo_project()}));
    auto recorder = std::make_shared<Recorder>();
    ScopedResponder guard(recorder);

    const QStringList demo = designer_systems_from_eib_editor();
    ASSERT_EQ(demo.size(), int(program->state().projekt.upper())) << demo.join('|').toStdString();
    ASSERT_GE(demo.size(), 5);

    w()->menu_Projekt_Schliessen()->trigger();
    ASSERT_FALSE(program->state().project_open);
    on_next_modal<KVL_Studio_ProjektName>([](KVL_Studio_ProjektName* d) {
        d->Project_Name()->setText(QStringLiteral("Neunzig"));
        d->OK()->click();
    });
    w()->menu_Projekt_Neu()->trigger();
    ASSERT_TRUE(program->state().project_open);
    ASSERT_EQ(program->state().projekt.upper(), 0);

    // A KVLEIB1 system, device number 90.
    QListWidget* list = w()->DEV_SYSTEM_List();
    const int eib_key = [&] {
        for (const auto& t : catalogue_types(folder.catalogue_file()))
            if (t.second == QLatin1String("KVLEIB1"))
                return t.first;
        return 0;
    }();
    ASSERT_GT(eib_key, 0);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == eib_key)
            list->setCurrentRow(i);
    ASSERT_TRUE(list->currentItem() && list->currentItem()->isSelected());
    on_next_modal<KVL_Studio_SYS_Einstellungen>([](KVL_Studio_SYS_Einstellungen* d) {
        d->SYS_Einstellung_DevNr()->setText(QStringLiteral("90"));
        d->SYS_Einstellung(0)->setText(QStringLiteral("EIB Neunzig"));
        d->OKButton()->click();
    });
    w()->SYSTEM_Hinzufuegen()->click();
    ASSERT_EQ(program->state().projekt.upper(), 1);
    ASSERT_EQ(program->state().projekt.sys(1).DevNr, 90);

    const QStringList now = designer_systems_from_eib_editor();
    ASSERT_EQ(now.size(), 1) << now.join('|').toStdString();
    EXPECT_TRUE(now[0].contains(QStringLiteral("EIB Neunzig"))) << now[0].toStdString();
}

// Projekt > Öffnen unloads it too (the designer loaded for one project is gone after the next).
TEST_F(KorvexLastParts, OpeningAProjectUnloadsTheDesigner)
{
    ASSERT_TRUE(start({demo_project()}));
    ScopedResponder guard(std::make_shared<Recorder>());
    program->designer()->form(); // loaded
    ASSERT_TRUE(program->designer()->exists());
    w()->RecentFile_Auswahl = write_project(folder, {catalogue_types(folder.catalogue_file()).first()});
    w()->menu_Projekt_Oeffnen()->trigger();
    ASSERT_EQ(program->state().projekt.upper(), 1);
    EXPECT_FALSE(program->designer()->exists());
}

// "Neu" in each editor that asks "Bereits eingegebene Daten löschen ?" preselects "Nein", so
// Enter keeps what was typed.
TEST_F(KorvexLastParts, TheNeuQuestionOfEveryEditorPreselectsNein)
{
    const auto types = catalogue_types(folder.catalogue_file());
    ASSERT_TRUE(start({write_project(folder, types)}));
    auto recorder = std::make_shared<Recorder>();
    ScopedResponder guard(recorder);
    const int count = int(program->state().projekt.upper());

    // Opens the editor with `open` on the first system that offers it and runs its "Neu".
    using Opener = std::function<QPushButton*(int sys)>;
    auto property = [this](QPushButton* (KVL_Studio_Mainform::*button)(int) const, int i) {
        return [this, button, i](int sys) {
            w()->Project_Steps_Click(2);
            w()->choose_system(1, sys);
            return (w()->*button)(i);
        };
    };
    auto port = [this](const QString& kind, bool input_view) {
        return [this, kind, input_view](int sys) -> QPushButton* {
            const int row = port_row(sys, kind, input_view);
            return row ? w()->Port_Neu_Button(row) : nullptr;
        };
    };
    const struct {
        const char* editor;
        Opener open;
        std::function<void(bool*)> expect; // arms the answer to the editor's window
    } cases[] = {
        {"macro", property(&KVL_Studio_Mainform::PROPERTY_Neu, 1),
         [](bool* seen) {
             on_next_modal<MAC_MainForm>([](MAC_MainForm* e) { e->file_actions().new_file->trigger(); e->close(); }, seen);
         }},
        {"start macro", property(&KVL_Studio_Mainform::PROPERTY_StartMacro, 0),
         [](bool* seen) {
             on_next_modal<MAC_MainForm>([](MAC_MainForm* e) { e->file_actions().new_file->trigger(); e->close(); }, seen);
         }},
        {"end macro", property(&KVL_Studio_Mainform::PROPERTY_EndeMacro, 0),
         [](bool* seen) {
             on_next_modal<MAC_MainForm>([](MAC_MainForm* e) { e->file_actions().new_file->trigger(); e->close(); }, seen);
         }},
        {"e-mail", property(&KVL_Studio_Mainform::PROPERTY_Neu, 0),
         [](bool* seen) {
             on_next_modal<email_Form>([](email_Form* e) { e->file_actions().new_file->trigger(); e->close(); }, seen);
         }},
        {"response", port(QStringLiteral("RSC"), true),
         [](bool* seen) {
             on_next_modal<BIDI_MainForm>([](BIDI_MainForm* e) { e->file_actions().new_file->trigger(); e->close(); }, seen);
         }},
        {"EIB", port(QStringLiteral("EIB"), false),
         [](bool* seen) {
             on_next_modal<EIB_MainForm>([](EIB_MainForm* e) { e->file_actions().new_file->trigger(); e->close(); }, seen);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor);
        recorder->seen.clear();
        bool opened = false;
        for (int sys = 1; sys <= count && !opened; ++sys) {
            QPushButton* b = c.open(sys);
            if (!shown(b))
                continue;
            c.expect(&opened);
            b->click();
        }
        ASSERT_TRUE(opened) << "no system offers the editor";
        ASSERT_FALSE(recorder->seen.isEmpty());
        const PromptRequest& q = recorder->seen.first().request;
        EXPECT_EQ(q.kind, PromptKind::Question);
        EXPECT_EQ(q.text, QStringLiteral("Bereits eingegebene Daten löschen ?"));
        EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(q.default_button, QMessageBox::No);
    }
}

// With a system renamed, "Programm beenden" asks the close box's question, and each answer does
// what it does at the close box: "Nein" ends without saving, "Ja" saves and ends, a save that
// fails keeps the studio open with the change.
TEST_F(KorvexLastParts, ProgrammBeendenAsksTheSaveQuestionOfTheCloseBox)
{
    enum How { Menu, CloseBox };
    const struct {
        const char* name;
        QMessageBox::StandardButton answer;
        bool save_fails;
        bool ends;
        bool saved;
    } cases[] = {{"Nein", QMessageBox::No, false, true, false},
                 {"Ja", QMessageBox::Yes, false, true, true},
                 {"Ja, the save fails", QMessageBox::Yes, true, false, false}};
    for (const How how : {Menu, CloseBox}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(how == Menu ? "Programm beenden, " : "close box, ") + c.name);
            const QString file = demo_project();
            const QByteArray before = test::read_file_bytes(file);
            ASSERT_TRUE(start({file}));
            auto recorder = std::make_shared<Recorder>();
            recorder->answer = c.answer;
            ScopedResponder guard(recorder);

            QLineEdit* name = w()->SYS_Collection_Name(1);
            name->setFocus();
            QTest::keyClicks(name, "X");
            ASSERT_GT(program->state().Projekt_geaendert, 0);

            QSignalSpy ended(w(), &KVL_Studio_Mainform::end_program_requested);
            {
                std::unique_ptr<test::FailingWrites> failing;
                if (c.save_fails)
                    failing = std::make_unique<test::FailingWrites>();
                if (how == Menu)
                    w()->ProgrammBeenden()->trigger();
                else
                    program->frame().close();
            }
            ASSERT_FALSE(recorder->seen.isEmpty());
            EXPECT_EQ(recorder->seen[0].request.title, QStringLiteral("Projektdaten geändert ?"));
            EXPECT_EQ(recorder->seen[0].request.kind, PromptKind::Question);
            const bool ended_now = how == Menu ? ended.count() == 1 : !program->frame().isVisible();
            EXPECT_EQ(ended_now, c.ends);
            EXPECT_EQ(test::read_file_bytes(file) != before, c.saved);
            if (!c.ends)
                EXPECT_GT(program->state().Projekt_geaendert, 0); // the change is still there
            program.reset();
            clear_program_end();
            QFile::remove(file);
        }
    }
}

// "Abbrechen" in the connection dialog, opened because the link is closed, ends the attempt:
// the line is not queued, so no send tick opens the dialog again. Radio receive help, and the
// "Simulation" keys of the input and the radio event editor.
TEST_F(KorvexLastParts, OneAbbrechenEndsTheAttempt)
{
    const auto types = catalogue_types(folder.catalogue_file());
    ASSERT_TRUE(start({write_project(folder, types)}));
    auto recorder = std::make_shared<Recorder>();
    ScopedResponder guard(recorder);
    DeviceLink& link = *program->link();
    ASSERT_FALSE(link.is_open());
    const int count = int(program->state().projekt.upper());

    // Presses what sends in the editor; the connection dialog shown for it is cancelled.
    const struct {
        const char* name;
        bool radio;
        std::function<void(EventKeysForm*)> send;
    } cases[] = {
        {"Funk-Empfang Hilfe", true,
         [](EventKeysForm* f) { static_cast<KVL_Studio_Funk_config*>(f)->request_button()->click(); }},
        {"input Simulation key", false,
         [](EventKeysForm* f) {
             f->simulation_check()->setChecked(true);
             QTest::mousePress(f->key_button(1), Qt::LeftButton);
         }},
        {"radio Simulation key", true,
         [](EventKeysForm* f) {
             f->simulation_check()->setChecked(true);
             QTest::mousePress(f->key_button(1), Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int dialogs = 0;
        bool opened = false;
        QSignalSpy asked(&link, &DeviceLink::connection_dialog_requested);
        auto in_editor = [&](EventKeysForm* f) {
            on_next_modal<RS_EINGABE>([&](RS_EINGABE* d) {
                ++dialogs;
                d->cancel_button()->click();
            });
            c.send(f);
            EXPECT_EQ(dialogs, 1);
            EXPECT_TRUE(link.pending_line().isEmpty()) << link.pending_line().toStdString();
            // The send ticks that follow find nothing to ask about.
            link.send_tick();
            link.send_tick();
            EXPECT_EQ(asked.count(), 0);
            f->reject();
        };
        for (int sys = 1; sys <= count && !opened; ++sys) {
            w()->Project_Steps_Click(3);
            w()->choose_system(2, sys);
            const int i = c.radio ? 1 : 0;
            QPushButton* b = c.radio ? w()->INPUT_Sys_Funk_config() : w()->INPUT_Sys_Inputs_config();
            if (w()->INPUT_Single_Frame(i)->isHidden() || !shown(b))
                continue;
            if (c.radio)
                on_next_modal<KVL_Studio_Funk_config>([&](KVL_Studio_Funk_config* f) { in_editor(f); }, &opened);
            else
                on_next_modal<KVL_Studio_Input_config>([&](KVL_Studio_Input_config* f) { in_editor(f); }, &opened);
            b->click();
        }
        ASSERT_TRUE(opened) << "no system offers the editor";
        EXPECT_EQ(dialogs, 1);
    }
    EXPECT_TRUE(recorder->seen.isEmpty()) << recorder->texts().join('|').toStdString();
}

// Extras > Terminal, a command sent with the link closed, OK on a port nobody listens on: the
// connection dialog and its one message ("nicht möglich") are shown over the terminal, and the terminal is the active window afterwards. The same dialog opened from the
// main window stays the main window's.
TEST_F(KorvexLastParts, TheTerminalStaysInFrontAfterAFailedConnection)
{
    ASSERT_TRUE(start({}));
    auto recorder = std::make_shared<Recorder>();
    ScopedResponder guard(recorder);
    DeviceLink& link = *program->link();
    const test::ClosedTcpPort closed;
    const quint16 nobody = closed.port();
    ASSERT_NE(nobody, 0);

    w()->mnu_Extras_Terminal()->trigger();
    KVL_Studio_Terminal* terminal = LinkWindows::of(link).terminal();
    ASSERT_NE(terminal, nullptr);
    terminal->activateWindow();
    ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == terminal; }));

    QPointer<QWidget> dialog_parent;
    answer_when_shown<RS_EINGABE>([&](RS_EINGABE* d) {
        dialog_parent = d->parentWidget();
        d->COM_Sel(2)->setChecked(true);
        d->editHostName()->setText(QStringLiteral("127.0.0.1"));
        d->editPortNr()->setText(QString::number(nobody));
        d->ok_button()->click();
    });
    terminal->EingabeKommando()->setEditText(QStringLiteral("GetClock"));
    QTest::mouseClick(terminal->Sys_Command(8), Qt::LeftButton); // "Senden"
    ASSERT_TRUE(wait_until([&] { return recorder->seen.size() >= 1; }, 10000)) << recorder->texts().join('|').toStdString();
    EXPECT_EQ(dialog_parent.data(), terminal);
    EXPECT_TRUE(recorder->seen[0].request.text.endsWith(QStringLiteral("- nicht möglich !")))
        << recorder->seen[0].request.text.toStdString();
    link.send_tick();
    EXPECT_EQ(recorder->seen.size(), 1) << recorder->texts().join('|').toStdString();
    for (const auto& s : recorder->seen)
        EXPECT_EQ(s.parent.data(), terminal) << s.request.text.toStdString();
    EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == terminal; }));
    EXPECT_TRUE(terminal->isVisible());

    // From the main window the dialog belongs to the main frame.
    program->frame().activateWindow();
    ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == &program->frame(); }));
    dialog_parent = nullptr;
    on_next_modal<RS_EINGABE>([&](RS_EINGABE* d) {
        dialog_parent = d->parentWidget();
        d->cancel_button()->click();
    });
    show_connection_dialog(link);
    EXPECT_EQ(dialog_parent.data(), &program->frame());
}

// No printer installed: the EIB editor's print dialog opens on the PDF entry, ready to print.
TEST_F(KorvexLastParts, WithoutPrintersTheEibPrintDialogChoosesThePdfEntry)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has printers";
    ASSERT_TRUE(start({demo_project()}));
    ScopedResponder guard(std::make_shared<Recorder>());
    const int sys = system_of_type(QStringLiteral("KVLEIB1"));
    ASSERT_GT(sys, 0);
    const int row = port_row(sys, QStringLiteral("EIB"), false);
    ASSERT_GT(row, 0);
    bool printing = false;
    on_next_modal<EIB_MainForm>([&](EIB_MainForm* editor) {
        on_next_modal<EIB_PrintForm>([&](EIB_PrintForm* d) {
            printing = true;
            EXPECT_EQ(d->DruckerListe()->currentText(), KVL_Studio_Drucken::pdf_entry_text());
            EXPECT_TRUE(d->DruckStarten()->isEnabled());
            d->Abbrechen()->click();
        });
        editor->file_actions().print->trigger();
        editor->close();
    });
    w()->Port_Neu_Button(row)->click();
    EXPECT_TRUE(printing);
}

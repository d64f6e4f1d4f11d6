// The studio as the program puts it together: the shipped catalogue's editors open from its
// pages, and the command-syntax designer reads the project afresh after each unload.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "apps/korvex/korvex_program.h"
#include "apps/korvex/tests/korvex_fixture.h"
#include "command_designer/ui/protokoll_main_form.h"
#include "command_designer/ui/studio_designer.h"
#include "common/ini_file.h"
#include "common/language.h"
#include "common/ui/prompt.h"
#include "studio/code_libraries/ui/ir_main.h"
#include "studio/code_libraries/ui/rs_main.h"
#include "studio/core/catalogue.h"
#include "studio/core/project_file.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/workspace_views.h"
#include "studio/events/ui/mac_main_form.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// Closes every modal window as soon as it shows and notes its class.
class ModalCloser {
public:
    ModalCloser()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            auto* d = qobject_cast<QDialog*>(w);
            if (!d || !d->isVisible())
                return;
            seen_.append(QString::fromLatin1(d->metaObject()->className()));
            all_.insert(seen_.last());
            d->reject();
        });
        timer_.start();
    }
    // The classes seen since the last call.
    QStringList take()
    {
        QStringList s = seen_;
        seen_.clear();
        return s;
    }

    // Every class seen.
    const QSet<QString>& all() const { return all_; }

private:
    QTimer timer_;
    QStringList seen_;
    QSet<QString> all_;
};

// The walk's user: says "Nein" to every question (no editor keeps what it made) and notes every
// message, which no opening editor shows.
class Walker : public PromptResponder {
public:
    QStringList messages;
    PromptAnswer respond(QWidget*, const PromptRequest& r) override
    {
        PromptAnswer a;
        if (r.kind == PromptKind::Question)
            a.button = QMessageBox::No;
        else
            messages << r.text;
        return a;
    }
};

class KorvexAssembled : public KorvexFixture { };

bool shown(QWidget* w)
{
    return w && !w->isHidden() && w->isEnabled();
}

} // namespace

// Every type of the shipped catalogue: each port's "Neu" (both views), the relay names, the
// e-mail, macro, start and end macro and variable editors, and the input and radio events open
// their editor; any message (such as the catalogue's "fehlerhaft") fails the test.
TEST_F(KorvexAssembled, EveryEditorTheShippedCatalogueOffersOpens)
{
    const auto types = catalogue_types(folder.catalogue_file());
    ASSERT_GE(types.size(), 5);
    ASSERT_TRUE(start({write_project(folder, types)}));
    auto walker = std::make_shared<Walker>();
    ScopedResponder guard(walker);
    ModalCloser closer;
    int input_editors = 0, radio_editors = 0;

    for (int sys = 1; sys <= int(types.size()); ++sys) {
        const QString type = types[sys - 1].second;
        SCOPED_TRACE(type.toStdString());
        // Ports, output and input view.
        w()->Project_Steps_Click(1);
        w()->choose_system(0, sys);
        for (int view = 0; view < 2; ++view) {
            w()->IN_OUT_Mode(view)->click();
            for (int n = 1; n <= kPortRows; ++n) {
                if (w()->Port_Single_Frame(n)->isHidden())
                    continue;
                const QString kind = w()->Port_ID_Label(n)->text();
                SCOPED_TRACE(QStringLiteral("port %1 %2 view %3").arg(n).arg(kind).arg(view).toStdString());
                for (QPushButton* b : {w()->Port_Neu_Button(n), w()->Port_Bearbeiten_Button(n)}) {
                    if (!shown(b) || (b == w()->Port_Bearbeiten_Button(n) && kind != QLatin1String("REL")))
                        continue;
                    const qsizetype before = library_windows().size();
                    b->click();
                    const QStringList modal = closer.take();
                    EXPECT_TRUE(library_windows().size() > before || !modal.isEmpty()) << "nothing opened";
                    close_library_windows();
                }
                if (shown(w()->Port_IP_Button(n))) {
                    w()->Port_IP_Button(n)->click();
                    EXPECT_FALSE(closer.take().isEmpty()) << "no address dialog";
                }
            }
        }
        // Properties.
        w()->Project_Steps_Click(2);
        w()->choose_system(1, sys);
        for (QPushButton* b : {w()->PROPERTY_Neu(0), w()->PROPERTY_Neu(1), w()->PROPERTY_Bearbeiten(2),
                               w()->PROPERTY_StartMacro(0), w()->PROPERTY_EndeMacro(0)}) {
            if (!shown(b))
                continue;
            SCOPED_TRACE(b->objectName().toStdString());
            b->click();
            EXPECT_FALSE(closer.take().isEmpty()) << "no editor";
        }
        // Operation: input and radio events.
        w()->Project_Steps_Click(3);
        w()->choose_system(2, sys);
        for (int i = 0; i < 2; ++i) {
            QPushButton* b = i == 0 ? w()->INPUT_Sys_Inputs_config() : w()->INPUT_Sys_Funk_config();
            if (w()->INPUT_Single_Frame(i)->isHidden() || !shown(b))
                continue;
            b->click();
            const QStringList modal = closer.take();
            EXPECT_EQ(modal, QStringList{i == 0 ? QStringLiteral("kvl::KVL_Studio_Input_config")
                                                : QStringLiteral("kvl::KVL_Studio_Funk_config")});
            ++(i == 0 ? input_editors : radio_editors);
        }
    }
    EXPECT_TRUE(walker->messages.isEmpty()) << walker->messages.join('|').toStdString();
    for (const char* editor : {"kvl::MAC_MainForm", "kvl::email_Form", "kvl::KVL_Studio_VariableName",
                               "kvl::KVL_Studio_RelaisNames", "kvl::EIB_MainForm"})
        EXPECT_TRUE(closer.all().contains(QLatin1String(editor))) << editor << ": " << QStringList(closer.all().values()).join('|').toStdString();
    // The catalogue offers both kinds of events somewhere.
    EXPECT_GT(input_editors, 0);
    EXPECT_GT(radio_editors, 0);
}

// The macro editor unloads the command-syntax designer when it closes: a system added after the
// first session appears in the designer's system list of the next.
TEST_F(KorvexAssembled, TheDesignerReadsTheProjectAfreshAfterAnUnload)
{
    const auto types = catalogue_types(folder.catalogue_file());
    ASSERT_FALSE(types.isEmpty());
    ASSERT_TRUE(start({write_project(folder, {types[0]})}));
    ScopedResponder guard(std::make_shared<ScriptedResponder>());
    StudioDesigner* designer = program->designer();
    ASSERT_NE(designer, nullptr);

    // One editor session: the macro editor with the designer opened from it; the designer's
    // systems are noted, then both close.
    auto session = [&] {
        QStringList systems;
        test::on_next_modal<MAC_MainForm>([&](MAC_MainForm* editor) {
            test::on_next_modal<Protokoll_Main_Form>([&](Protokoll_Main_Form* d) {
                for (int i = 0; i < d->System_Auswahl(0)->count(); ++i)
                    systems << d->System_Auswahl(0)->itemText(i).trimmed();
                d->hide();
            });
            editor->open_designer();
            editor->close();
        });
        w()->Project_Steps_Click(2);
        w()->choose_system(1, 1);
        w()->PROPERTY_Neu(1)->click();
        return systems;
    };
    const QStringList first = session();
    ASSERT_EQ(first.size(), 1) << first.join('|').toStdString();
    EXPECT_FALSE(designer->exists()); // unloaded with the editor

    SYS_Datensatz added;
    added.Katalog_Nr = qint16(types[0].first);
    added.DevNr = 9;
    added.Name = QStringLiteral("Neu dazu");
    added.Dev_ID = types[0].second;
    program->state().projekt.append(added);
    const QStringList second = session();
    ASSERT_EQ(second.size(), 2) << second.join('|').toStdString();
    EXPECT_TRUE(second.last().contains(QStringLiteral("Neu dazu"))) << second.join('|').toStdString();
}

namespace kvl {
namespace {
class KorvexGuardsFolders : public KorvexFixture { };
} // namespace

// Folders named without a full path in the settings file lie in the program folder: the
// projects folder the studio makes at its start is not made where the studio was started.
TEST_F(KorvexGuardsFolders, FoldersNamedWithoutAFullPathLieInTheProgramFolder)
{
    QTemporaryDir started_in;
    ASSERT_TRUE(started_in.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(started_in.path()));
    folder.set_ini(QStringLiteral("PROG_SUB_PATH"), QStringLiteral("Projects"), QStringLiteral("Eigene/Projekte"));
    folder.set_ini(QStringLiteral("PROG_SUB_PATH"), QStringLiteral("IRC"), QStringLiteral("Codes/../IR"));
    const bool started = start({});
    QDir::setCurrent(before);
    ASSERT_TRUE(started);
    const KorvexState& st = program->state();
    EXPECT_EQ(st.Prog_Pfad.Projects, QDir(folder.path()).filePath(QStringLiteral("Eigene/Projekte")));
    EXPECT_TRUE(QFileInfo(st.Prog_Pfad.Projects).isDir());
    EXPECT_EQ(st.Prog_Pfad.IRC, QDir(folder.path()).filePath(QStringLiteral("IR")));
    EXPECT_TRUE(QDir(started_in.path()).isEmpty())
        << QDir(started_in.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString();
}

} // namespace kvl

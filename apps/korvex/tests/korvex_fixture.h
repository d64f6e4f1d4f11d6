/*
 * Gives a test a started studio with its own folder, plus helpers that write a project there and
 * work the port pages. Projects and settings go into the folder first, then start() builds the
 * program. Only after that may w() and the helpers built on it run, since they dereference the
 * pointer start() fills.
 */
#pragma once
// The studio built as its main() builds it, on a program folder of its own.
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "apps/korvex/korvex_program.h"
#include "common/ini_file.h"
#include "common/language.h"
#include "studio/code_libraries/ui/ir_main.h"
#include "studio/code_libraries/ui/rs_main.h"
#include "studio/core/project_file.h"
#include "studio/core/ui/main_window.h"
#include "testing/test_support.h"

namespace kvl {

inline void own_scope()
{
    // One counter serves all translation units of a binary because the function is inline; process
    // 812's second call yields "kvp-812-2".
    static int n = 0;
    qputenv("KVL_INSTANCE_SCOPE",
            QStringLiteral("kvp-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n).toUtf8());
}

// The catalogue's types ([DEVICES] n=code), in catalogue order.
inline QList<QPair<int, QString>> catalogue_types(const QString& catalogue)
{
    QList<QPair<int, QString>> out;
    for (int n = 1;; ++n) {
        const QString code = INI_lesen(catalogue, QStringLiteral("DEVICES"), QString::number(n)).trimmed();
        // The first blank code ends the list, so a blank entry 3 hides entry 4.
        if (code.isEmpty())
            return out;
        out.append({n, code});
    }
}

// A project with one system of each given type, devices 1, 2, ...
inline QString write_project(const test::ProgramFolder& pf, const QList<QPair<int, QString>>& types)
{
    Projekt_Daten p;
    for (qsizetype i = 0; i < types.size(); ++i) {
        SYS_Datensatz s;
        s.Katalog_Nr = qint16(types[i].first);
        // The list index sets number and address alike: index 0 becomes device 1 with last octet
        // 10.
        s.DevNr = qint16(i + 1);
        s.Name = QStringLiteral("System %1 %2").arg(i + 1).arg(types[i].second);
        s.Dev_ID = types[i].second;
        s.IP = QStringLiteral("192.168.1.%1").arg(10 + i);
        p.append(s);
    }
    const QString folder = QDir(pf.projects_folder()).filePath(QStringLiteral("Katalog"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("Katalog.KVL"));
    // ASSERT_TRUE can't be used in a function that returns a value; after a failed save the path
    // is still returned.
    EXPECT_TRUE(Projekt_speichern(p, path, QStringLiteral("Katalog")));
    return path;
}

class KorvexFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        own_scope();
        ASSERT_TRUE(folder.ok());
    }
    void TearDown() override
    {
        // Drops the program before the language file is closed and while the folder still exists;
        // does nothing if a test has already reset it.
        program.reset();
        Sprachdatei_schliessen();
    }
    bool start(const QStringList& args)
    {
        // On a second start the new program is constructed before the old one is destroyed, so a
        // test that restarts resets the pointer first.
        program = std::make_unique<KorvexProgram>();
        MDIForm1::LoadOptions o;
        o.app_path = folder.path();
        o.arguments = args;
        o.single_instance = false;
        o.splash = false;
        return program->start(o);
    }
    KVL_Studio_Mainform* w() { return program->frame().main_form(); }
    // The port row of `kind` ("EIB", "RSC", ...) of system `sys` on the ports page, 0 when none.
    int port_row(int sys, const QString& kind, bool input_view)
    {
        w()->Project_Steps_Click(1);
        w()->choose_system(0, sys);
        w()->IN_OUT_Mode(input_view ? 1 : 0)->click();
        // isHidden() looks at the widget's own state, not at whether its ancestors are on screen.
        // A matching row with its "Neu" hidden is passed over.
        for (int n = 1; n <= kPortRows; ++n)
            if (!w()->Port_Single_Frame(n)->isHidden() && w()->Port_ID_Label(n)->text() == kind &&
                !w()->Port_Neu_Button(n)->isHidden())
                return n;
        return 0;
    }
    QList<QMdiSubWindow*> library_windows()
    {
        QList<QMdiSubWindow*> out;
        for (QMdiSubWindow* s : program->frame().mdi_area()->subWindowList())
            if (qobject_cast<IR_Main*>(s->widget()) || qobject_cast<RS_Main*>(s->widget()))
                out.append(s);
        return out;
    }
    // Closes them as the user does: the main window comes back maximised and usable.
    void close_library_windows()
    {
        // Walks a list built beforehand, so closing a window can't disturb the loop.
        for (QMdiSubWindow* s : library_windows())
            s->close();
        EXPECT_TRUE(test::wait_until([&] { return library_windows().isEmpty() && w()->isEnabled(); }));
    }

    test::ProgramFolder folder;
    std::unique_ptr<KorvexProgram> program;
};

} // namespace kvl

/*
 * Gives each test a fresh temporary directory with a project folder, two library folders and an
 * INI file, removed again with the fixture. The windows under test receive ctx_, which is built
 * over events_, folders_ and print_: a test can change folders_ while a window is open, and read
 * back from events_ the number a window has moved on to. The write helpers put files on disk for a
 * window to load, and script() holds the answers to the dialogs it will raise.
 */
#pragma once
// A project folder, libraries and the hand-over values for the event windows' tests.
#include "common/ui/prompt.h"
#include "studio/events/event_files.h"
#include "studio/events/macro_file.h"
#include "studio/events/email_file.h"
#include "studio/events/ui/events_context.h"
#include "testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kvl::test {

class EventsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        folders_.Projekt_Ordner = dir_.filePath(QStringLiteral("Projekt"));
        folders_.MAC = dir_.filePath(QStringLiteral("Bibliothek/MAC"));
        folders_.CML = dir_.filePath(QStringLiteral("Bibliothek/CML"));
        for (const QString& f : {folders_.Projekt_Ordner, folders_.MAC, folders_.CML})
            ASSERT_TRUE(QDir().mkpath(f));
        ini_ = dir_.filePath(QStringLiteral("KVL_Studio.INI"));
        ASSERT_TRUE(write_file_bytes(ini_, "[STUDIO_OPTIONS]\r\nMacList_Sortby=0\r\n"));
        ctx_.ini_file = ini_;
        // Device 12 and macro number 3 give the file name 12_3.mac when the editor saves into the
        // project folder.
        events_.Makro_System_Nr = 12;
        events_.Email_System_Nr = 12;
        events_.Makro_Nr = 3;
        events_.Email_Nr = 4;
        print_.Drucker = 0;
        print_.Pdf_Datei = dir_.filePath(QStringLiteral("out.pdf"));
    }

    // A scripted responder for the rest of the test.
    ScriptedResponder& script()
    {
        // Installed on first use, so a test that never calls this runs without a responder; later
        // calls return the same object.
        if (!responder_) {
            responder_ = std::make_shared<ScriptedResponder>();
            guard_ = std::make_unique<ScopedResponder>(responder_);
        }
        return *responder_;
    }

    QString project(const QString& name) const { return QDir(folders_.Projekt_Ordner).filePath(name); }

    void write_macro(const QString& path, const QString& name, const QStringList& commands = {"HALLO~"})
    {
        MacroEditorData d;
        d.name = name;
        // Commands past kMacroGridRows are left out without a failure, so a longer file has to be
        // written with write_macro_file.
        for (int i = 0; i < commands.size() && i < kMacroGridRows; ++i)
            d.rows[size_t(i)] = {QStringLiteral("Zeile %1").arg(i + 1), commands[i]};
        ASSERT_TRUE(MAC_Datei_speichern(path, d)) << path.toStdString();
    }

    void write_email(const QString& path, const QString& name)
    {
        EmailFileContent m;
        m.name = name;
        m.sender = QStringLiteral("a@b.de");
        m.recipient = QStringLiteral("c@d.de");
        m.server = QStringLiteral("mail.example");
        m.date = QStringLiteral("01.02.2020");
        ASSERT_TRUE(EML_Datei_speichern(path, m)) << path.toStdString();
    }

    // Shows a window and makes it active, so that keys and focus work offscreen.
    static void activate(QWidget& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        // A failed assertion leaves only this helper: the failure is recorded, but the calling
        // test body carries on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // A key with an optional modifier to the widget.
    static void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w, k, m); }

    QTemporaryDir dir_;
    Programm_Pfade folders_;
    EventsState events_;
    Druck_Einstellungen print_;
    QString ini_;
    // Has to stay below the members it is initialised from, since members are constructed in the
    // order of their declaration.
    EventsContext ctx_{events_, folders_, print_, QString(), QStringLiteral("Demo"), nullptr};

private:
    std::shared_ptr<ScriptedResponder> responder_;
    std::unique_ptr<ScopedResponder> guard_;

protected:
    // Unused expectations are reported while the test still runs.
    void TearDown() override { guard_.reset(); }
};

} // namespace kvl::test

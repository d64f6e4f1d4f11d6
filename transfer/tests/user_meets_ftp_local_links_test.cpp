// Every command of the FTP window's local pane in a folder reached through a link below the
// folder the user chose (refused, named, nothing outside touched), and in a folder the user
// chose through a link (works).
#include "common/ui/prompt.h"
#include "platform/shell.h"
#include "transfer/ftp_window_setup.h"
#include "transfer/tests/ftp_window_support.h"
#include "transfer/ui/ftp_commands.h"
#include "transfer/ui/ftp_main_form.h"
#include "transfer/ui/ftp_path_filename.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "testing/test_support.h"

using namespace kvl;
using namespace kvl::test;

namespace {

using Entry = FTP_MainForm::MenuEntry;

// Answers the name dialog with `name` whenever it shows, and counts how often it did.
class NameAnswer {
public:
    explicit NameAnswer(const QString& name)
    {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this, name] {
            auto* d = qobject_cast<FTP_PathFilename*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            ++shown;
            d->Pfadeingabe()->setText(name);
            d->OKButton()->click();
        });
        poll_.start();
    }
    int shown = 0;

private:
    QTimer poll_;
};

// The folders of one case. `outside` holds what a link leads to: geheim.txt, the empty folder
// Ordner and Quelle/eigen.txt. `local` holds eigen.txt and the link verweis -> outside.
struct Folders {
    ProgramFolder program;
    QTemporaryDir local;
    QTemporaryDir outside;
    QString link() const { return local.filePath(QStringLiteral("verweis")); }
    bool make()
    {
        return program.ok() && write_file_bytes(outside.filePath(QStringLiteral("geheim.txt")), "secret") &&
               QDir(outside.path()).mkpath(QStringLiteral("Ordner")) && QDir(outside.path()).mkpath(QStringLiteral("Quelle")) &&
               write_file_bytes(outside.filePath(QStringLiteral("Quelle/eigen.txt")), "own") &&
               write_file_bytes(local.filePath(QStringLiteral("eigen.txt")), "own") && QFile::link(outside.path(), link());
    }
    // What the outside folder holds, names below it with their contents.
    QStringList outside_state() const
    {
        QStringList out;
        const QDir root(outside.path());
        for (const QString& dir : {QString(), QStringLiteral("Ordner"), QStringLiteral("Quelle")})
            for (const QFileInfo& fi : QDir(root.filePath(dir)).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
                out << root.relativeFilePath(fi.filePath()) + QLatin1Char('=') +
                           (fi.isFile() ? QString::fromUtf8(read_file_bytes(fi.filePath())) : QStringLiteral("dir"));
        return out;
    }
};

class UserMeetsFtpLocalLinks : public ::testing::Test {
protected:
    static bool open_row(FTP_MainForm& form, const QString& name)
    {
        const int row = pane_row_of(form, 1, name);
        if (row < 1) return false;
        form.double_click_pane(1, row);
        return true;
    }
    static bool mark(FTP_MainForm& form, const QString& name)
    {
        const int row = pane_row_of(form, 1, name);
        if (row < 1) return false;
        form.click_pane(1, row);
        return true;
    }
    // The row clicked, the menu opened on it and the command chosen.
    static bool menu_on(FTP_MainForm& form, const QString& name, Entry e)
    {
        if (!mark(form, name)) return false;
        form.prepare_menu(1);
        form.restore_menu_captions();
        form.local_action(e)->trigger();
        return true;
    }
};

// In the linked folder: the command is refused with the link named, nothing outside changes.
// In the folder chosen through the link: the same command works there.
TEST_F(UserMeetsFtpLocalLinks, EveryLocalCommandInALinkedFolderIsRefusedAndWorksWhereTheUserChoseIt)
{
    struct Case {
        const char* name;
        bool server;       // needs the FTP server
        bool asks;         // the command asks a question before it acts (answered Yes)
        QString new_name;  // the name dialog's answer ("" when it shows none)
        // Runs the command in the folder the pane shows (the outside folder) and says whether
        // its preparations worked; `chosen` is true in the twin.
        std::function<bool(FTP_MainForm&, bool chosen)> act;
        QStringList changed; // the outside folder afterwards in the twin
        const char* command; // how the refusal names the command
    };
    const QStringList before{QStringLiteral("geheim.txt=secret"), QStringLiteral("Ordner=dir"), QStringLiteral("Quelle=dir"),
                             QStringLiteral("Quelle/eigen.txt=own")};
    auto with = [&](const QStringList& add, const QStringList& remove = {}) {
        QStringList out = before;
        for (const QString& r : remove) out.removeAll(r);
        out << add;
        out.sort();
        return out;
    };
    QStringList opened;
    set_shell_open_handler([&](const QString& path) {
        opened << path;
        return true;
    });
    const Case cases[] = {
        {"delete marked files", false, true, {},
         [](FTP_MainForm& f, bool) { return mark(f, QStringLiteral("geheim.txt")) && (f.local_action(Entry::DelFiles)->trigger(), true); },
         with({}, {QStringLiteral("geheim.txt=secret")}), "markierte Datei(en) löschen"},
        {"remove folder", false, true, {}, [](FTP_MainForm& f, bool) { return menu_on(f, QStringLiteral("[Ordner]"), Entry::DelDir); },
         with({}, {QStringLiteral("Ordner=dir")}), "Verzeichnis löschen"},
        {"new folder", false, false, QStringLiteral("Neu"),
         [](FTP_MainForm& f, bool) { return f.local_action(Entry::NewDir)->trigger(), true; }, with({QStringLiteral("Neu=dir")}), "Neues Verzeichnis erstellen"},
        {"rename file", false, false, QStringLiteral("anders.txt"),
         [](FTP_MainForm& f, bool) { return menu_on(f, QStringLiteral("geheim.txt"), Entry::Rename); },
         with({QStringLiteral("anders.txt=secret")}, {QStringLiteral("geheim.txt=secret")}), "Datei umbenennen"},
        {"rename folder", false, false, QStringLiteral("Umbenannt"),
         [](FTP_MainForm& f, bool) { return menu_on(f, QStringLiteral("[Ordner]"), Entry::RenameDir); },
         with({QStringLiteral("Umbenannt=dir")}, {QStringLiteral("Ordner=dir")}), "Verzeichnis umbenennen"},
        // Copy from here (nothing taken where it is refused); in the twin pasted into Ordner.
        {"copy", false, false, {},
         [](FTP_MainForm& f, bool chosen) {
             if (!mark(f, QStringLiteral("geheim.txt"))) return false;
             f.local_action(Entry::Copy)->trigger();
             if (!chosen) return f.LWPathFileBox_CopyList().isEmpty();
             if (!open_row(f, QStringLiteral("[Ordner]"))) return false;
             f.local_action(Entry::Paste)->trigger();
             return true;
         },
         with({QStringLiteral("Ordner/geheim.txt=secret")}), "Kopieren"},
        // The copy list taken where the user may (the chosen folder, or Quelle below it), pasted here.
        {"paste", false, false, {},
         [](FTP_MainForm& f, bool chosen) {
             if (chosen) {
                 if (!open_row(f, QStringLiteral("[Quelle]")) || !mark(f, QStringLiteral("eigen.txt"))) return false;
                 f.local_action(Entry::Copy)->trigger();
                 if (f.LWPathFileBox_CopyList().size() != 1 || !open_row(f, QStringLiteral(" .."))) return false;
             } else {
                 if (!open_row(f, QStringLiteral(" .."))) return false;
                 if (!mark(f, QStringLiteral("eigen.txt"))) return false;
                 f.local_action(Entry::Copy)->trigger();
                 if (f.LWPathFileBox_CopyList().size() != 1 || !open_row(f, QStringLiteral("[verweis]"))) return false;
             }
             f.local_action(Entry::Paste)->trigger();
             return true;
         },
         with({QStringLiteral("eigen.txt=own")}), "Einfügen"},
        {"open a file", false, false, {},
         [](FTP_MainForm& f, bool) { return open_row(f, QStringLiteral("geheim.txt")); }, with({}), "Datei öffnen"},
        {"upload", true, false, {},
         [](FTP_MainForm& f, bool) {
             if (!mark(f, QStringLiteral("geheim.txt"))) return false;
             f.STOR_Button()->click();
             return wait_until([&] { return !f.commands().running(); }, 20000);
         },
         with({}), "Dateien zum FTP-Server übertragen"},
        {"download", true, false, {},
         [](FTP_MainForm& f, bool) {
             const int row = pane_row_of(f, 2, QStringLiteral("DL.TXT"));
             if (row < 1) return false;
             f.click_pane(2, row);
             f.RETR_Button()->click();
             return wait_until([&] { return !f.commands().running(); }, 20000);
         },
         with({QStringLiteral("DL.TXT=from the server")}), "Dateien vom FTP-Server holen"},
    };
    for (const Case& c : cases) {
        for (const bool chosen : {false, true}) {
            const std::string trace = std::string(c.name) + (chosen ? " in the chosen folder" : " in the linked folder");
            SCOPED_TRACE(trace);
            Folders f;
            ASSERT_TRUE(f.make());
            std::unique_ptr<FtpServer> server;
            if (c.server) {
                server = std::make_unique<FtpServer>();
                ASSERT_TRUE(server->start());
                ASSERT_TRUE(write_file_bytes(QDir(server->root()).filePath(QStringLiteral("DL.TXT")), "from the server"));
            }
            auto script = std::make_shared<ScriptedResponder>();
            ScopedResponder responder(script);
            auto form = open_studio_ftp_window(f.program, server ? server->port() : 21, chosen ? f.link() : f.local.path());
            if (!chosen) {
                ASSERT_TRUE(open_row(*form, QStringLiteral("[verweis]")));
            }
            ASSERT_EQ(form->local_folder(), f.link());
            if (server) log_in_window(f.program, *form, *server);
            if (!chosen)
                script->expect_message(QStringLiteral("Funktion \"%1\" abgebrochen:\r\n").arg(QString::fromUtf8(c.command)) + f.link() +
                                       QStringLiteral(": ein symbolischer Verweis auf ") + f.outside.path());
            else if (c.asks)
                script->expect_question(QStringLiteral("löschen"), QMessageBox::Yes);
            opened.clear();
            NameAnswer names(c.new_name);
            ASSERT_TRUE(c.act(*form, chosen));
            EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
            EXPECT_EQ(names.shown, chosen && !c.new_name.isEmpty() ? 1 : 0);
            QStringList state = f.outside_state();
            state.sort();
            QStringList expected = chosen ? c.changed : before;
            expected.sort();
            EXPECT_EQ(state, expected);
            if (std::string(c.name) == "open a file")
                EXPECT_EQ(opened, chosen ? QStringList{QFileInfo(f.outside.filePath(QStringLiteral("geheim.txt"))).canonicalFilePath()}
                                          : QStringList{});
            if (server) {
                const bool sent = QFileInfo::exists(QDir(server->root()).filePath(QStringLiteral("geheim.txt")));
                EXPECT_EQ(sent, chosen && std::string(c.name) == "upload");
            }
        }
    }
    set_shell_open_handler({});
}

} // namespace

// The FTP window of the designer's manual transfer as a user meets it with files whose names begin
// or end unusually: a listed name is the file it lists, whatever command takes it (open, "Kopieren"
// and "Einfügen", upload, rename, delete; a folder made, renamed and removed), never a file or
// folder of a similar name beside it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/ui/prompt.h"
#include "platform/shell.h"
#include "transfer/tests/ftp_window_support.h"
#include "transfer/ui/ftp_main_form.h"
#include "transfer/ui/ftp_path_filename.h"

using namespace kvl;
using test::wait_until;

namespace {

// The names, each with the twin a name cut at a blank, a separator or a resource mark would reach.
struct Listed {
    const char* name;
    const char* twin;
};
constexpr Listed kNames[] = {
    {":bild.png", "bild.png"},     // Qt's resource mark
    {"\\Seite.txt", "Seite.txt"},  // a separator of the original's paths
    {" vorn.txt", "vorn.txt"},     // a leading blank
    {"hinten.txt ", "hinten.txt"}, // a trailing blank
    {"~heim.txt", "heim.txt"},     // a home mark of shells
    {"punkt.txt.", "punkt.txt"},   // a trailing dot
};

// A path of the folder's entry (QDir::filePath takes a name beginning with ":" for a resource).
QString at(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

QByteArray content(const QString& name)
{
    return "listed as [" + name.toUtf8() + "]";
}

// Questions answered "Ja"; every message kept.
class Answers : public PromptResponder {
public:
    QStringList messages;
    PromptAnswer respond(QWidget*, const PromptRequest& r) override
    {
        PromptAnswer a;
        a.button = r.kind == PromptKind::Question ? QMessageBox::Yes : QMessageBox::Ok;
        if (r.kind == PromptKind::Message)
            messages << r.text;
        return a;
    }
};

class UserMeetsListedNames : public test::PandrelAssembled {
protected:
    static void connect_to(FTP_MainForm* f, const test::FtpServer& server)
    {
        f->rhost()->setText(QStringLiteral("127.0.0.1"));
        f->Port()->setText(QString::number(server.port()));
        f->txtUname()->setText(server.user());
        f->txtPass()->setText(server.password());
        QTest::mouseClick(f->cmdConnect(), Qt::LeftButton);
    }
    // Into the local folder row "[name]" (or up with " ..").
    static bool enter(FTP_MainForm* f, const QString& row_name, const QString& folder)
    {
        const int row = test::pane_row_of(*f, 1, row_name);
        if (row <= 0)
            return false;
        f->double_click_pane(1, row);
        return QFileInfo(f->local_folder()).canonicalFilePath() == QFileInfo(folder).canonicalFilePath();
    }
    static bool mark(FTP_MainForm* f, const QString& name, bool ctrl = false)
    {
        const int row = test::pane_row_of(*f, 1, name);
        if (row <= 0)
            return false;
        f->click_pane(1, row, ctrl);
        return true;
    }
};

} // namespace

TEST_F(UserMeetsListedNames, EveryLocalCommandTakesTheListedFile)
{
    test::FtpServer server;
    ASSERT_TRUE(server.start());
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    const QString names_folder = QDir(QFileInfo(panel).absolutePath()).filePath(QStringLiteral("Namen"));
    const QString target = at(names_folder, QStringLiteral("Ziel"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QDir().mkpath(at(names_folder, QStringLiteral("Ordner"))));
    for (const Listed& l : kNames) {
        ASSERT_TRUE(test::write_file_bytes(at(names_folder, QString::fromUtf8(l.name)), content(QString::fromUtf8(l.name))));
        for (const QString& in : {names_folder, target})
            ASSERT_TRUE(test::write_file_bytes(at(in, QString::fromUtf8(l.twin)), "twin"));
    }
    ASSERT_TRUE(start({panel}));
    auto answers = std::make_shared<Answers>();
    ScopedResponder guard(answers);
    QStringList opened;
    set_shell_open_handler([&](const QString& path) {
        opened << path;
        return true;
    });

    QStringList wrong;
    const auto expect_file = [&](const QString& what, const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            wrong << what + QStringLiteral(": missing ") + path;
        else if (const QByteArray got = f.readAll(); got != bytes)
            wrong << what + QStringLiteral(": ") + path + QStringLiteral(" holds ") + QString::fromUtf8(got);
    };
    // Runs in the window; an assertion that fails leaves it, and the window is closed after it.
    const auto commands = [&](FTP_MainForm* f) {
            connect_to(f, server);
            ASSERT_TRUE(wait_until([&] { return f->commands().session().logged_in() && !f->commands().running(); }, 20000))
                << f->txtCommand()->toPlainText().toStdString();
            ASSERT_TRUE(enter(f, QStringLiteral("[Namen]"), names_folder));
            for (const Listed& l : kNames) {
                const QString name = QString::fromUtf8(l.name);
                const QString trace = QLatin1Char('[') + name + QLatin1Char(']');
                ASSERT_GT(test::pane_row_of(*f, 1, name), 0) << trace.toStdString();
                // Opened by a double-click: the file itself goes to the program the system associates.
                opened.clear();
                f->double_click_pane(1, test::pane_row_of(*f, 1, name));
                if (opened.size() != 1)
                    wrong << trace + QStringLiteral(" open: %1 files opened").arg(opened.size());
                else
                    expect_file(trace + QStringLiteral(" open"), opened[0], content(name));
                // "Kopieren" here, "Einfügen" in Ziel.
                ASSERT_TRUE(mark(f, name));
                f->local_copy();
                ASSERT_TRUE(enter(f, QStringLiteral("[Ziel]"), target));
                f->local_paste();
                expect_file(trace + QStringLiteral(" paste"), at(target, name), content(name));
                expect_file(trace + QStringLiteral(" paste's twin"), at(target, QString::fromUtf8(l.twin)), "twin");
                // Deleted there: the twin stays.
                if (!mark(f, name)) {
                    wrong << trace + QStringLiteral(" not listed in Ziel");
                } else {
                    f->local_delete_marked();
                    if (QFileInfo::exists(at(target, name)))
                        wrong << trace + QStringLiteral(" delete: still there");
                    expect_file(trace + QStringLiteral(" delete's twin"), at(target, QString::fromUtf8(l.twin)), "twin");
                }
                ASSERT_TRUE(enter(f, QStringLiteral(" .."), names_folder));
            }
            // All of them uploaded at once, under their own names.
            for (const Listed& l : kNames)
                ASSERT_TRUE(mark(f, QString::fromUtf8(l.name), true));
            test::run_window_command(*f, [&] { QTest::mouseClick(f->STOR_Button(), Qt::LeftButton); });
            for (const Listed& l : kNames) {
                const QString name = QString::fromUtf8(l.name);
                expect_file(QLatin1Char('[') + name + QStringLiteral("] upload"), at(server.root(), name), content(name));
            }
            // Renamed, one after the other.
            int n = 0;
            for (const Listed& l : kNames) {
                const QString name = QString::fromUtf8(l.name);
                const QString trace = QLatin1Char('[') + name + QLatin1Char(']');
                const QString new_name = QStringLiteral("neu%1.txt").arg(++n);
                ASSERT_TRUE(mark(f, name));
                f->prepare_menu(1);
                test::on_next_modal<FTP_PathFilename>([&](FTP_PathFilename* d) {
                    d->Pfadeingabe()->setText(new_name);
                    d->OKButton()->click();
                });
                f->local_rename_file();
                expect_file(trace + QStringLiteral(" rename"), at(names_folder, new_name), content(name));
                if (QFileInfo::exists(at(names_folder, name)))
                    wrong << trace + QStringLiteral(" rename: the old name is still there");
                expect_file(trace + QStringLiteral(" rename's twin"), at(names_folder, QString::fromUtf8(l.twin)), "twin");
            }
            // Folders made, renamed and removed by such names; the twin folder "Ordner" stays.
            for (const char* made : {":Ordner", "\\Ordner", "~Ordner"}) {
                const QString name = QString::fromUtf8(made);
                const QString trace = QLatin1Char('[') + name + QLatin1Char(']');
                const auto answer = [](const QString& typed) {
                    test::on_next_modal<FTP_PathFilename>([typed](FTP_PathFilename* d) {
                        d->Pfadeingabe()->setText(typed);
                        d->OKButton()->click();
                    });
                };
                answer(name);
                f->local_new_folder();
                if (!QFileInfo(at(names_folder, name)).isDir())
                    wrong << trace + QStringLiteral(" new folder: not made");
                for (const auto& [from, to] : {std::pair{name, name + QLatin1Char('2')}, std::pair{name + QLatin1Char('2'), name}}) {
                    if (!mark(f, QLatin1Char('[') + from + QLatin1Char(']'))) {
                        wrong << trace + QStringLiteral(" not listed as a folder: ") + from;
                        continue;
                    }
                    f->prepare_menu(1);
                    answer(to);
                    f->local_rename_folder();
                    if (!QFileInfo(at(names_folder, to)).isDir() || QFileInfo::exists(at(names_folder, from)))
                        wrong << trace + QStringLiteral(" folder rename: ") + from + QStringLiteral(" -> ") + to;
                }
                if (mark(f, QLatin1Char('[') + name + QLatin1Char(']'))) {
                    f->prepare_menu(1);
                    f->local_remove_folder();
                }
                if (QFileInfo::exists(at(names_folder, name)))
                    wrong << trace + QStringLiteral(" remove folder: still there");
                if (!QFileInfo(at(names_folder, QStringLiteral("Ordner"))).isDir())
                    wrong << trace + QStringLiteral(" the twin folder is gone");
            }
    };
    bool shown = false;
    test::on_next_modal<FTP_MainForm>(
        [&](FTP_MainForm* f) {
            commands(f);
            f->FTP_Progr_beenden()->click();
        },
        &shown);
    program->frame().run(DesignerCommand::TransferManuell);
    set_shell_open_handler({});
    ASSERT_TRUE(shown);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(answers->messages.isEmpty()) << answers->messages.join(QLatin1Char('\n')).toStdString();
}

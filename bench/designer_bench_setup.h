#pragma once
// The set-up of the benchmarks that run the designer as the program puts it together: a program
// folder with the shipped settings, a panel project beside it, the designer started on it, a
// watchdog for a run that never settles. Each says on stderr why it failed.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/pandrel/pandrel_program.h"
#include "common/ui/prompt.h"
#include "designer/core/panel_files.h"

namespace kvl::bench {

// The folders of a designer run below a root: a program folder "Programm" with the shipped
// settings, and beside it a panel project in "<Name> -RVP-" whose files stay open in `files` for
// its pages and elements until closed.
struct DesignerFolders {
    QString program;
    QString project;
    PanelFiles files;

    // With the project `p` (named; the rest as the caller set it). False when a folder or the
    // project could not be made.
    bool make(const QString& root, PROJEKT_Typ& p)
    {
        program = QDir(root).filePath(QStringLiteral("Programm"));
        QDir().mkpath(program);
        if (!QFile::copy(QStringLiteral(KVL_SOURCE_DIR "/data/Default.INI"), QDir(program).filePath(QStringLiteral("KVL_Studio.INI")))) {
            std::fprintf(stderr, "no settings file\n");
            return false;
        }
        project = QDir(root).filePath(p.Name + QStringLiteral(" -RVP-"));
        QDir().mkpath(project);
        p.Tag = QStringLiteral("RVP_");
        p.blank_reserve();
        if (!PROJEKT_Datei_schreiben(QDir(project).filePath(PanelFiles::kProjectFile), p)) {
            std::fprintf(stderr, "cannot write the project\n");
            return false;
        }
        if (!files.open(project)) {
            std::fprintf(stderr, "cannot open the project's files\n");
            return false;
        }
        return true;
    }
    // With a project of one page named as the project; the page's id, 0 when they could not be made.
    qint32 make_with_page(const QString& root, const QString& name, QSize pixels)
    {
        PROJEKT_Typ p;
        p.Name = name;
        return make(root, p) ? add_page(name, pixels) : 0;
    }
    // A page in light grey, `pixels` high and wide; its id.
    qint32 add_page(const QString& name, QSize pixels)
    {
        SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), name, 0, 0, float(pixels.height() * 15),
                                            float(pixels.width() * 15), 0xE0E0E0);
        (void)files.append_page(page);
        return page.ID;
    }
};

// The designer started on the project of `folders` with their program folder, prompts ending the
// run (they would wait for a person), its instance scoped to `scope` and this process; null when
// it did not open the project. A valid `frame` is the size its main window is given (the events
// that brings are let through).
inline std::unique_ptr<PandrelProgram> start_designer(const DesignerFolders& folders, const char* scope,
                                                      QSize frame = {})
{
    PromptService::install_responder(std::make_shared<FailingResponder>());
    set_prompt_failure_handler([](const QString& what) {
        std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(what));
        std::exit(1);
    });
    qputenv("KVL_INSTANCE_SCOPE", QByteArray(scope) + '-' + QByteArray::number(QCoreApplication::applicationPid()));
    auto designer = std::make_unique<PandrelProgram>();
    pandrel::MDIForm1::LoadOptions o;
    o.app_path = folders.program;
    o.arguments = {QDir(folders.project).filePath(PanelFiles::kProjectFile)};
    o.single_instance = false;
    if (!designer->start(o) || !designer->state().project_open()) {
        std::fprintf(stderr, "the designer did not open the project\n");
        return nullptr;
    }
    if (frame.isValid()) {
        designer->frame().resize(frame);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    return designer;
}

// Ends the event loop with 2, and sets `code` to 2, when the pictures are still decoding after
// 15 minutes.
class DecodingWatchdog {
public:
    explicit DecodingWatchdog(int& code)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [&code] {
            std::fprintf(stderr, "pictures still decoding after 15 minutes\n");
            code = 2;
            QCoreApplication::exit(2);
        });
        timer_.start(15 * 60 * 1000);
    }

private:
    QTimer timer_;
};

} // namespace kvl::bench

#pragma once
// The main() of a window benchmark: an offscreen QApplication, prompts that end the run
// (they would wait for a person), then the benchmarks.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "common/ui/prompt.h"

namespace kvl::bench {

inline int run_offscreen_benchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PromptService::install_responder(std::make_shared<FailingResponder>());
    set_prompt_failure_handler([](const QString& what) {
        std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(what));
        std::exit(1);
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kvl::bench

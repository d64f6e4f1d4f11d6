#pragma once
// The main() of a window benchmark: an offscreen QApplication, prompts that end the run
// (they would wait for a person), then the benchmarks; not 0 when a measured run failed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench_runner.h"
#include "common/ui/prompt.h"

namespace kvl::bench {

// Teardowns of the fixtures made so far, newest last.
inline std::vector<std::function<void()>>& fixture_teardowns()
{
    static std::vector<std::function<void()>> teardowns;
    return teardowns;
}

// A fixture shared by the benchmarks, made on first use. Fixtures own widgets, so they
// die in run_offscreen_benchmarks, before the QApplication (a function-local static
// would outlive it and crash the exit).
template <class T>
T& shared_fixture()
{
    static std::unique_ptr<T> fixture;
    if (!fixture) {
        fixture = std::make_unique<T>();
        fixture_teardowns().push_back([] { fixture.reset(); });
    }
    return *fixture;
}

inline int run_offscreen_benchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PromptService::install_responder(std::make_shared<FailingResponder>());
    set_prompt_failure_handler([](const QString& what) {
        std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(what));
        std::exit(1);
    });
    const int failed = run_checked_benchmarks(argc, argv);
    auto& teardowns = fixture_teardowns();
    while (!teardowns.empty()) {
        teardowns.back()();
        teardowns.pop_back();
    }
    return failed ? 1 : 0;
}

} // namespace kvl::bench

#pragma once
// Runs the registered benchmarks; the exit status is not 0 when a measured run failed
// (SkipWithError), so that a broken benchmark cannot pass for a slow one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace kvl::bench {

class FailureCountingReporter : public benchmark::ConsoleReporter {
public:
    int failed = 0;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.error_occurred) {
                ++failed;
                std::fprintf(stderr, "benchmark failed: %s: %s\n", r.benchmark_name().c_str(), r.error_message.c_str());
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Initialize, run and shut down; the number of failed runs.
inline int run_checked_benchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    FailureCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed;
}

} // namespace kvl::bench

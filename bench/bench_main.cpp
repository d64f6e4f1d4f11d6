// The main() of the benchmarks without one of their own: not 0 when a measured run failed.
#include "bench/bench_runner.h"

int main(int argc, char** argv)
{
    return kvl::bench::run_checked_benchmarks(argc, argv) ? 1 : 0;
}

#pragma once
// What the benchmarks measure beside their times: memory of processes, the longest gap of the
// event loop, the machine's load, medians of rounds.
#include <QtGlobal>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace kvl::bench {

// The resident memory of a process now (KB); 0 when it is gone.
inline long resident_kb(long pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    if (!(f >> size >> resident))
        return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A field of this process's status in KB ("VmRSS:", "VmHWM:"); -1 when there is none.
inline long status_kb(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size() + 1));
    return -1;
}

// The most this process, and it and other processes (its decoders) together, held resident at
// the moments sampled (KB).
struct ResidentPeaks {
    long own_kb = 0;
    long together_kb = 0;
    void sample(const std::vector<qint64>& others)
    {
        const long own = resident_kb(long(getpid()));
        long together = own;
        for (const qint64 pid : others)
            together += resident_kb(long(pid));
        own_kb = std::max(own_kb, own);
        together_kb = std::max(together_kb, together);
    }
};

// The longest interval between the ticks of a timer: how long the event loop was kept from it.
struct LoopGaps {
    qint64 last_tick = -1;
    qint64 longest = 0;
    // A tick at `now` (ms); true when the gap before it is the longest so far.
    bool tick(qint64 now)
    {
        const bool longer = last_tick >= 0 && now - last_tick > longest;
        if (longer)
            longest = now - last_tick;
        last_tick = now;
        return longer;
    }
};

// The machine's load average line.
inline std::string loadavg()
{
    std::ifstream f("/proc/loadavg");
    std::string line;
    std::getline(f, line);
    return line;
}

// The middle value; of an even count, the mean of the middle two; 0 of none.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace kvl::bench

#pragma once

// CPU clocks for benchmarks that time work on the GUI thread.

#include <time.h>

namespace fernholm::bench {

// CPU time of the calling thread, in seconds: other threads (Qt's, the pool's) are not counted.
inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// CPU time of the whole process, in seconds.
inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace fernholm::bench

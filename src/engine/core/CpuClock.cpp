/*
 * Reads the calling thread's CPU clock as seconds, or the steady clock where that clock is
 * undefined or its call fails.
 */
#include "engine/core/CpuClock.h"

#include <chrono>
#include <time.h>

double CpuClock::ThreadSeconds()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/*
 * Gathers memory figures from Linux's proc files, glibc's allocator and the process's own limits,
 * and turns each into units of 2^20 bytes. The calls share no state, so every call reads its
 * source afresh.
 */
#include "engine/core/ProcessMemory.h"

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

double ProcessMemory::ResidentMegabytes()
{
    long pages = 0, resident = 0;
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0.0;
    // The second field counts pages, not bytes: 2560 resident pages of 4096 bytes come out as 10.
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(file);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::optional<double> ProcessMemory::HeapInUseMegabytes()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return std::nullopt;
#endif
}

std::optional<double> ProcessMemory::AvailableMegabytes()
{
    std::optional<double> megabytes;
    if (FILE* file = std::fopen("/proc/meminfo", "r"))
    {
        char line[256];
        long kilobytes = 0;
        // Other lines fail the match and leave the result unset, so a file without the entry still
        // yields nothing.
        while (std::fgets(line, sizeof line, file))
            if (std::sscanf(line, "MemAvailable: %ld kB", &kilobytes) == 1)
                megabytes = static_cast<double>(kilobytes) / 1024.0;
        std::fclose(file);
    }
    rlimit limit = {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    {
        const double allowed = static_cast<double>(limit.rlim_cur) / (1024.0 * 1024.0);
        megabytes = megabytes ? std::min(*megabytes, allowed) : allowed;
    }
    return megabytes;
}

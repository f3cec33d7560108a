#pragma once

#include <optional>

// What the running process holds in memory, for statistics and benchmarks. Any thread.
class ProcessMemory
{
public:
    // The resident set size in megabytes (2^20 bytes), read from /proc/self/statm; 0 where that
    // cannot be read (not Linux).
    static double ResidentMegabytes();
    // What the allocator has handed out and not had back, in megabytes (glibc's mallinfo2: small
    // blocks in use plus mapped large ones). Unlike the resident set it does not jump when freed
    // pages are returned or touched again, so it shows what the program keeps. Nothing where the
    // allocator cannot tell (not glibc).
    static std::optional<double> HeapInUseMegabytes();
    // The memory the system could give the process without swapping, in megabytes: MemAvailable
    // of /proc/meminfo, lowered to the address space limit (RLIMIT_AS) when one is set; nothing
    // where neither can be read.
    static std::optional<double> AvailableMegabytes();
};

#pragma once

// What the running process holds in memory, for statistics and benchmarks. Any thread.
class ProcessMemory
{
public:
    // The resident set size in megabytes (2^20 bytes), read from /proc/self/statm; 0 where that
    // cannot be read (not Linux).
    static double ResidentMegabytes();
};

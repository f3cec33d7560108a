/*
 * Converts the resident page count of the running process to megabytes.
 */
#include "engine/core/ProcessMemory.h"

#include <cstdio>
#include <unistd.h>

double ProcessMemory::ResidentMegabytes()
{
    long pages = 0, resident = 0;
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0.0;
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(file);
    // With 4096-byte pages, 512 resident pages give 2.0.
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

#pragma once

#include <cstddef>
#include <cstdint>

// Counts the heap allocations of the whole benchmark program (the global operator new and delete
// are replaced in AllocationCounter.cpp), so that a benchmark can report allocations per collapse
// and the bytes a structure holds. The shipped code carries no counter.
namespace AllocationCounter
{
// Allocations made since the program started.
int64_t Allocations();
// Bytes currently allocated (as the allocator sized the blocks).
int64_t LiveBytes();
} // namespace AllocationCounter

/*
 * Routes the replaced global new and delete operators through one allocate and release pair, which
 * keeps two process-wide atomic totals that the readers return. The allocation count only rises,
 * while live bytes rise and fall by the same usable size.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace
{
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> liveBytes{0};

void* allocate(size_t size, size_t alignment)
{
    // malloc(0) may return null, which would look like failure, so zero becomes one byte.
    // aligned_alloc gets a multiple of the alignment: 100 bytes at 64 become 128.
    void* block = alignment <= alignof(std::max_align_t)
                      ? std::malloc(size ? size : 1)
                      : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (!block)
        throw std::bad_alloc();
    allocations.fetch_add(1, std::memory_order_relaxed);
    liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}

void release(void* block)
{
    if (!block)
        return;
    // The size must be read before the block is freed.
    liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}
} // namespace

int64_t AllocationCounter::Allocations()
{
    return allocations.load(std::memory_order_relaxed);
}

int64_t AllocationCounter::LiveBytes()
{
    return liveBytes.load(std::memory_order_relaxed);
}

void* operator new(size_t size)
{
    // Alignment 0 selects the malloc branch.
    return allocate(size, 0);
}
void* operator new[](size_t size)
{
    return allocate(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<size_t>(alignment));
}
void operator delete(void* block) noexcept
{
    release(block);
}
void operator delete[](void* block) noexcept
{
    release(block);
}
// The passed size is ignored, because subtracting it would not balance the usable size added at
// allocation.
void operator delete(void* block, size_t) noexcept
{
    release(block);
}
void operator delete[](void* block, size_t) noexcept
{
    release(block);
}
// free accepts blocks from both malloc and aligned_alloc, so the alignment is not needed.
void operator delete(void* block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    release(block);
}

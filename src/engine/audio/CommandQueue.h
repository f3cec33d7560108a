#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// A fixed-size queue between exactly one producer thread and one consumer thread that never
// locks and never allocates: the producer writes a slot and then publishes the new tail, the
// consumer reads slots up to the tail it sees and then publishes the new head. Capacity must be a
// power of two; one slot stays free to tell full from empty.
template <class T, size_t Capacity> class CommandQueue
{
    static_assert((Capacity & (Capacity - 1)) == 0 && Capacity >= 2, "capacity must be a power of two");

public:
    // Producer thread only: appends item; false (item dropped) when the queue is full.
    bool Push(const T& item)
    {
        size_t tail = tailIndex.load(std::memory_order_relaxed);
        size_t next = (tail + 1) & (Capacity - 1);
        if (next == headIndex.load(std::memory_order_acquire))
            return false;
        slots[tail] = item;
        tailIndex.store(next, std::memory_order_release);
        return true;
    }
    // Consumer thread only: takes the oldest item into item; false when the queue is empty.
    bool Pop(T& item)
    {
        size_t head = headIndex.load(std::memory_order_relaxed);
        if (head == tailIndex.load(std::memory_order_acquire))
            return false;
        item = slots[head];
        headIndex.store((head + 1) & (Capacity - 1), std::memory_order_release);
        return true;
    }

private:
    std::array<T, Capacity> slots{};
    alignas(64) std::atomic<size_t> headIndex{0};
    alignas(64) std::atomic<size_t> tailIndex{0};
};

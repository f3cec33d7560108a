#pragma once

#include <cassert>
#include <cstddef>
#include <memory>

class Slot;

// The build queue: collapsed slots, first in, first out, in one ring whose size is a power of two.
// The ring is made on the first push and doubles only when the queue grows longer than ever
// before, so a new queue costs nothing and one that is drained as it fills allocates nothing. The names
// follow the standard containers so that callers read as they would with a std::deque. Not synchronised: used
// under the map lock.
class SlotQueue
{
public:
    // An empty queue; the first push makes room for INITIAL_CAPACITY slots.
    SlotQueue() = default;

    // Slots held once the first push made the ring, before it first grows.
    static constexpr size_t INITIAL_CAPACITY = 1024;

    // Appends slot at the back (a slot may be queued more than once).
    void push_back(Slot* slot)
    {
        if (tail - head == capacity)
            grow();
        ring[tail++ & (capacity - 1)] = slot;
    }
    // The oldest slot; the queue must not be empty (asserted).
    Slot* front() const
    {
        assert(!empty() && "front of an empty build queue");
        return ring[head & (capacity - 1)];
    }
    // Drops the oldest slot; the queue must not be empty (asserted).
    void pop_front()
    {
        assert(!empty() && "pop_front of an empty build queue");
        head++;
    }
    // Number of slots waiting.
    size_t size() const { return static_cast<size_t>(tail - head); }
    // Whether no slot is waiting.
    bool empty() const { return head == tail; }
    // Drops every slot; the ring keeps its size.
    void clear() { head = tail = 0; }
    // Slots the ring holds before it grows again.
    size_t Capacity() const { return capacity; }

private:
    void grow();

    std::unique_ptr<Slot*[]> ring;
    size_t capacity = 0;
    // Running positions of the oldest slot and one past the newest; the ring index is the
    // position modulo the capacity.
    size_t head = 0;
    size_t tail = 0;
};

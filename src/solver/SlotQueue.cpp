#include "solver/SlotQueue.h"

void SlotQueue::grow()
{
    // The waiting slots move to the front of the wider ring, oldest first.
    const size_t wider = capacity ? capacity * 2 : INITIAL_CAPACITY;
    auto next = std::make_unique_for_overwrite<Slot*[]>(wider);
    const size_t count = size();
    for (size_t i = 0; i < count; i++)
        next[i] = ring[(head + i) & (capacity - 1)];
    ring = std::move(next);
    capacity = wider;
    head = 0;
    tail = count;
}

/*
 * Orders open slots in a binary heap linked both ways: the vector holds the slots, and each slot's
 * state holds its index. place() writes both sides, and the sifts move slots through it. Entropies
 * are read from the slots during each comparison, not stored here, so a changed entropy needs
 * Update before the order can be relied on again.
 */
#include "solver/WorkArea.h"

#include "solver/Slot.h"
#include "solver/SlotState.h"

bool WorkArea::before(const Slot* a, const Slot* b)
{
    const float ea = a->state->Entropy, eb = b->state->Entropy;
    if (ea != eb)
        return ea < eb;
    const Vec3i& pa = a->Position;
    const Vec3i& pb = b->Position;
    if (pa.x != pb.x)
        return pa.x < pb.x;
    if (pa.y != pb.y)
        return pa.y < pb.y;
    return pa.z < pb.z;
}

bool WorkArea::Contains(const Slot* slot)
{
    // A forgotten slot has no state, so that is tested before the index is read.
    return slot->state && slot->state->HeapIndex >= 0;
}

void WorkArea::place(size_t index, Slot* slot)
{
    heap[index] = slot;
    slot->state->HeapIndex = static_cast<int>(index);
}

void WorkArea::Add(Slot* slot)
{
    if (Contains(slot))
        return;
    heap.push_back(slot);
    slot->state->HeapIndex = static_cast<int>(heap.size() - 1);
    siftUp(heap.size() - 1);
}

void WorkArea::Remove(Slot* slot)
{
    if (!Contains(slot))
        return;
    const size_t index = static_cast<size_t>(slot->state->HeapIndex);
    slot->state->HeapIndex = -1;
    Slot* last = heap.back();
    heap.pop_back();
    if (index == heap.size())
        return;
    // The former last slot fills the gap and may come from another subtree, so it can belong
    // higher or lower. Its index is read again because siftUp may have moved it; if it rose,
    // siftDown leaves it there.
    place(index, last);
    siftUp(index);
    siftDown(static_cast<size_t>(last->state->HeapIndex));
}

void WorkArea::Update(Slot* slot)
{
    if (!Contains(slot))
        return;
    const size_t index = static_cast<size_t>(slot->state->HeapIndex);
    siftUp(index);
    siftDown(static_cast<size_t>(slot->state->HeapIndex));
}

void WorkArea::Clear()
{
    for (Slot* slot : heap)
        slot->state->HeapIndex = -1;
    heap.clear();
}

void WorkArea::siftUp(size_t index)
{
    Slot* moving = heap[index];
    while (index > 0)
    {
        const size_t parent = (index - 1) / 2;
        if (!before(moving, heap[parent]))
            break;
        place(index, heap[parent]);
        index = parent;
    }
    place(index, moving);
}

void WorkArea::siftDown(size_t index)
{
    Slot* moving = heap[index];
    const size_t size = heap.size();
    while (true)
    {
        size_t child = 2 * index + 1;
        if (child >= size)
            break;
        // The lower of the two children has to rise, or it would end up beneath a larger sibling.
        if (child + 1 < size && before(heap[child + 1], heap[child]))
            child++;
        if (!before(heap[child], moving))
            break;
        place(index, heap[child]);
        index = child;
    }
    place(index, moving);
}

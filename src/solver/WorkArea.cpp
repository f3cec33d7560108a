/*
 * Orders open slots in a binary heap laid out in a vector, the children of entry i at 2i + 1 and
 * 2i + 2. Whenever an entry lands at an index, that index is written back to its slot's state,
 * which is how Remove and Update find it without a search. A slot must therefore keep its state
 * for as long as it is in the heap.
 */
#include "solver/WorkArea.h"

#include "solver/Slot.h"
#include "solver/SlotState.h"

WorkArea::Entry WorkArea::entryOf(Slot* slot)
{
    // Slot::updateEntropy keys a slot whose entropy is no number +inf.
    return {slot->state->Entropy, slot->Position, slot};
}

bool WorkArea::before(const Entry& a, const Entry& b)
{
    // Two +inf keys count as equal and fall through to the position, so the order stays total for
    // slots at different positions.
    if (a.Entropy != b.Entropy)
        return a.Entropy < b.Entropy;
    if (a.Position.x != b.Position.x)
        return a.Position.x < b.Position.x;
    if (a.Position.y != b.Position.y)
        return a.Position.y < b.Position.y;
    return a.Position.z < b.Position.z;
}

bool WorkArea::Contains(const Slot* slot)
{
    return slot->state && slot->state->HeapIndex >= 0;
}

void WorkArea::place(size_t index, const Entry& entry)
{
    heap[index] = entry;
    entry.Slot->state->HeapIndex = static_cast<int>(index);
}

void WorkArea::Add(Slot* slot)
{
    if (Contains(slot))
        return;
    heap.push_back(entryOf(slot));
    // Set here because siftUp returns without writing the index when the new entry is already in
    // place.
    slot->state->HeapIndex = static_cast<int>(heap.size() - 1);
    siftUp(heap.size() - 1);
}

void WorkArea::Remove(Slot* slot)
{
    if (!Contains(slot))
        return;
    const size_t index = static_cast<size_t>(slot->state->HeapIndex);
    slot->state->HeapIndex = -1;
    const Entry last = heap.back();
    heap.pop_back();
    if (index == heap.size())
        return;
    // The last entry fills the gap. It may come from another branch, so it can belong higher or
    // lower; siftDown starts from the index siftUp left it at.
    place(index, last);
    siftUp(index);
    siftDown(static_cast<size_t>(last.Slot->state->HeapIndex));
}

void WorkArea::Update(Slot* slot)
{
    if (!Contains(slot))
        return;
    const size_t index = static_cast<size_t>(slot->state->HeapIndex);
    // The heap still holds the old key, so the slot's state must get its new entropy before this
    // call.
    const float before = heap[index].Entropy, after = slot->state->Entropy;
    // The position part of the key stays, so only the way the entropy went can move the slot.
    heap[index].Entropy = after;
    if (after < before)
        siftUp(index);
    else if (after > before)
        siftDown(index);
}

void WorkArea::Clear()
{
    // An index left behind would make Contains report the slot as in, and a later Add would skip
    // it.
    for (const Entry& entry : heap)
        entry.Slot->state->HeapIndex = -1;
    heap.clear();
}

void WorkArea::siftUp(size_t index)
{
    if (index == 0 || !before(heap[index], heap[(index - 1) / 2]))
        return;
    // The entry is held aside while parents drop into the gap, then written once; from index 5 the
    // path is 2, then 0.
    const Entry moving = heap[index];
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
    const Entry moving = heap[index];
    const size_t size = heap.size();
    while (true)
    {
        size_t child = 2 * index + 1;
        if (child >= size)
            break;
        // The lower child moves up, since it becomes the parent of the other.
        if (child + 1 < size && before(heap[child + 1], heap[child]))
            child++;
        if (!before(heap[child], moving))
            break;
        place(index, heap[child]);
        index = child;
    }
    place(index, moving);
}

#pragma once

#include "engine/math/Vec3i.h"

#include <cstddef>
#include <vector>

class Slot;

// The open slots a collapse run still has to collapse, as an indexed binary min-heap: the top is
// the slot of lowest entropy, and among equal entropies the one of lowest position (x, then y,
// then z). Each slot knows its place in the heap, so adding, removing and re-keying a slot after
// its candidates changed cost O(log n), and choosing the next slot costs nothing. The heap keeps
// each slot's key beside it, so ordering reads no slot. A slot whose entropy is no number is
// keyed +inf. Not synchronised: the solver's thread only.
class WorkArea
{
public:
    // Adds an open slot; nothing happens when it is in already.
    void Add(Slot* slot);
    // Takes a slot out; nothing happens when it is not in.
    void Remove(Slot* slot);
    // Moves a slot whose entropy changed to its new place; nothing happens when it is not in.
    void Update(Slot* slot);
    // Whether slot is in.
    static bool Contains(const Slot* slot);
    // The slot to collapse next; the work area must not be empty.
    Slot* Top() const { return heap.front().Slot; }
    bool Empty() const { return heap.empty(); }
    size_t Size() const { return heap.size(); }
    // Takes every slot out (the storage is kept for the next run).
    void Clear();
    // Makes room for count slots at once, so that filling the work area moves nothing.
    void Reserve(size_t count) { heap.reserve(count); }

private:
    struct Entry
    {
        float Entropy;
        Vec3i Position;
        ::Slot* Slot;
    };

    static Entry entryOf(Slot* slot);
    static bool before(const Entry& a, const Entry& b);
    void siftUp(size_t index);
    void siftDown(size_t index);
    void place(size_t index, const Entry& entry);

    std::vector<Entry> heap;
};

#pragma once

#include <cstddef>
#include <vector>

class Slot;

// The open slots a collapse run still has to collapse, as an indexed binary min-heap: the top is
// the slot of lowest entropy, and among equal entropies the one of lowest position (x, then y,
// then z). Each slot knows its place in the heap, so adding, removing and re-keying a slot after
// its candidates changed cost O(log n), and choosing the next slot costs nothing. A slot whose
// entropy is no number is keyed +inf. Not synchronised: the solver's thread only.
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
    Slot* Top() const { return heap.front(); }
    bool Empty() const { return heap.empty(); }
    size_t Size() const { return heap.size(); }
    // Takes every slot out (the storage is kept for the next run).
    void Clear();

private:
    static bool before(const Slot* a, const Slot* b);
    void siftUp(size_t index);
    void siftDown(size_t index);
    void place(size_t index, Slot* slot);

    std::vector<Slot*> heap;
};

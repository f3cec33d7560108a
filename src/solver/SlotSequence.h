#pragma once

#include <functional>
#include <iterator>

class Slot;

// A lazy, forward-only sequence of slots: each step asks the map for the next slot until it
// answers null. Valid while the map is unchanged.
class SlotSequence
{
public:
    // Walks the sequence: each increment asks for the next slot; the end is the null slot.
    class Iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Slot*;
        using difference_type = std::ptrdiff_t;

        // The slot at this step (never null before the end).
        Slot* operator*() const { return current; }
        // Asks for the next slot.
        Iterator& operator++()
        {
            current = (*next)();
            return *this;
        }
        // Equal when at the same slot (every walk ends at null).
        bool operator==(const Iterator& o) const { return current == o.current; }

    private:
        friend class SlotSequence;
        Iterator(const std::function<Slot*()>* next, Slot* current) : next(next), current(current) {}
        const std::function<Slot*()>* next;
        Slot* current;
    };

    // A sequence whose slots come from next(), which returns null after the last.
    explicit SlotSequence(std::function<Slot*()> next) : next(std::move(next)) {}

    // Starts the walk; a sequence is walked once.
    Iterator begin() { return Iterator(&next, next()); }
    // The end of the walk.
    Iterator end() { return Iterator(&next, nullptr); }

private:
    std::function<Slot*()> next;
};

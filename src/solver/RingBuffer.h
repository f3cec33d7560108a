#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// A bounded stack: pushing beyond the capacity overwrites the oldest entry and hands it to
// OnOverflow first. TotalCount counts pushes minus pops without the bound. Not synchronised: one
// thread (the solver's) uses an instance.
template <class T> class RingBuffer
{
public:
    // An empty buffer of `size` entries (size >= 1).
    explicit RingBuffer(int size) : Size(size), buffer(static_cast<size_t>(size)) {}

    // Capacity, fixed at construction.
    const int Size;
    // Called with an item that is about to be overwritten; may be unset.
    std::function<void(T&)> OnOverflow;

    // Entries held, 0..Size.
    int Count() const { return count; }
    // Pushes minus pops since construction.
    int TotalCount() const { return totalCount; }
    // Whether any entry is held.
    bool Any() const { return count != 0; }

    // Pushes an item, overwriting (and first reporting) the oldest when full.
    void Push(T item)
    {
        position = (position + 1) % Size;
        std::optional<T>& entry = buffer[position];
        if (entry.has_value() && OnOverflow)
            OnOverflow(*entry);
        entry = std::move(item);
        if (++count > Size)
            count = Size;
        totalCount++;
    }
    // The top item; throws std::logic_error when empty.
    T& Peek()
    {
        if (count == 0)
            throw std::logic_error("RingBuffer is empty.");
        return *buffer[position];
    }
    // Removes and returns the top item; throws std::logic_error when empty (nothing changes).
    T Pop()
    {
        if (count == 0)
            throw std::logic_error("RingBuffer is empty.");
        T item = std::move(*buffer[position]);
        buffer[position].reset();
        position = (Size + position - 1) % Size;
        count--;
        totalCount--;
        return item;
    }

private:
    std::vector<std::optional<T>> buffer;
    int position = 0;
    int count = 0;
    int totalCount = 0;
};

#pragma once

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

// A bounded stack: pushing beyond the capacity overwrites the oldest entry and hands it to
// OnOverflow first. TotalCount counts pushes minus pops without the bound. Entries are reused in
// place, so an item that owns storage (a history record) keeps it from one use to the next; the
// storage grows (doubling, up to the capacity) only as far as pushes reach, so a buffer that
// never fills costs what it holds. A push may move the entries: a reference to one lasts until
// the next push. Not synchronised: one thread (the solver's) uses an instance.
template <class T> class RingBuffer
{
public:
    // An empty buffer of `size` entries (size >= 1), each a default-constructed T when first
    // reached.
    explicit RingBuffer(int size) : Size(size) {}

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
    // Makes room at once for the first `entries` entries (at most Size), for an owner that can
    // tell how deep it will push: the storage then grows within that room and never moves until
    // pushes go beyond it.
    void Reserve(int entries)
    {
        const size_t room = static_cast<size_t>(std::clamp(entries, 0, Size));
        buffer.reserve(room);
        held.reserve(room);
    }

    // Pushes an item, overwriting (and first reporting) the oldest when full.
    void Push(T item) { Emplace() = std::move(item); }
    // Pushes the next entry as it is and returns it for the caller to fill in place (reporting
    // the oldest first when full); the entry keeps whatever it held before.
    T& Emplace()
    {
        position = (position + 1) % Size;
        if (static_cast<size_t>(position) >= buffer.size())
        {
            size_t grown =
                std::min(static_cast<size_t>(Size),
                         std::max({size_t{64}, 2 * buffer.size(), static_cast<size_t>(position) + 1}));
            // Growing within the reserved room moves nothing.
            if (static_cast<size_t>(position) < buffer.capacity())
                grown = std::min(grown, buffer.capacity());
            buffer.resize(grown);
            held.resize(grown);
        }
        T& entry = buffer[position];
        if (held[position] && OnOverflow)
            OnOverflow(entry);
        held[position] = true;
        if (++count > Size)
            count = Size;
        totalCount++;
        return entry;
    }
    // The top item; throws std::logic_error when empty.
    T& Peek()
    {
        if (count == 0)
            throw std::logic_error("RingBuffer is empty.");
        return buffer[position];
    }
    // Removes the top item and returns it, valid until the next push; throws std::logic_error
    // when empty (nothing changes).
    T& Pop()
    {
        if (count == 0)
            throw std::logic_error("RingBuffer is empty.");
        T& item = buffer[position];
        held[position] = false;
        position = (Size + position - 1) % Size;
        count--;
        totalCount--;
        return item;
    }

private:
    std::vector<T> buffer;
    std::vector<char> held;
    int position = 0;
    int count = 0;
    int totalCount = 0;
};

#pragma once

#include "catalogue/ModuleSet.h"

#include <cstdint>
#include <memory>
#include <span>

class Slot;

// The removals of every collapse the history holds, one entry per slot touched, in one ring that
// grows only when the history needs more entries than ever before. A history record owns the
// entries from its first to its last; records lie back to back in push order, so the newest one
// appends at the head, undoing it rewinds the head, and a record leaving the history at the
// bottom moves the tail. An entry is a slot and the words of a module set, kept in flat arrays
// made on the first append, so a new log allocates nothing and recording a removal allocates
// nothing once the ring has its working size. Not synchronised: the solver's thread.
class RemovalLog
{
public:
    // The modules of one entry, as stored.
    class WordSet
    {
    public:
        WordSet(const uint64_t* words, int wordCount) : words(words), wordCount(wordCount) {}
        // Whether module `index` is in the set (false beyond the words).
        bool Contains(int index) const
        {
            return index >= 0 && index < 64 * wordCount && ((words[index >> 6] >> (index & 63)) & 1u);
        }
        bool Contains(const Module& module) const;
        // The words.
        std::span<const uint64_t> Words() const { return {words, static_cast<size_t>(wordCount)}; }

    private:
        const uint64_t* words;
        int wordCount;
    };

    // One slot touched by a collapse and the modules removed there.
    struct Removal
    {
        ::Slot* Slot;
        WordSet Modules;
    };

    // An empty log for sets of catalogue.
    explicit RemovalLog(std::span<const Module> catalogue);

    // The absolute number the next entry gets.
    uint64_t Head() const { return head; }
    // Appends an empty entry for slot and returns its absolute number.
    uint64_t Append(::Slot* slot)
    {
        if (head - tail == capacity)
            grow();
        const uint64_t at = head & mask;
        slots[at] = slot;
        std::fill_n(words.get() + at * wordCount, wordCount, uint64_t{0});
        return head++;
    }
    // The entry with absolute number `entry` (one still in the log).
    Removal At(uint64_t entry) const
    {
        const uint64_t at = entry & mask;
        return {slots[at], WordSet(words.get() + at * wordCount, static_cast<int>(wordCount))};
    }
    // The words of entry number `entry`, for adding removals to it.
    uint64_t* WordsAt(uint64_t entry) { return words.get() + (entry & mask) * wordCount; }
    // Drops every entry from `entry` on (the newest record was undone).
    void RewindTo(uint64_t entry) { head = entry; }
    // Drops every entry before `entry` (the oldest record left the history).
    void DropBefore(uint64_t entry) { tail = entry; }

private:
    void grow();

    std::span<const Module> catalogue;
    size_t wordCount;
    uint64_t capacity = 0;
    uint64_t mask = 0;
    std::unique_ptr<::Slot*[]> slots;
    std::unique_ptr<uint64_t[]> words;
    uint64_t head = 0;
    uint64_t tail = 0;
};

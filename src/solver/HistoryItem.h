#pragma once

#include "solver/RemovalLog.h"

#include <cstdint>
#include <iterator>

class Slot;

// The record of one collapse: for each slot touched, the modules removed there, in the order the
// slots were first recorded. The removals live in the map's RemovalLog, from entry First to
// entry Last - 1; the record itself is a few numbers, reused in the history's ring.
class HistoryItem
{
public:
    using Removal = RemovalLog::Removal;

    // The removals of a record, in order of first recording.
    class Removals
    {
    public:
        class Iterator
        {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Removal;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = Removal;

            Iterator() = default;
            Iterator(const RemovalLog* log, uint64_t entry) : log(log), entry(entry) {}
            Removal operator*() const { return log->At(entry); }
            Iterator& operator++()
            {
                entry++;
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator old = *this;
                entry++;
                return old;
            }
            bool operator==(const Iterator& o) const { return entry == o.entry; }

        private:
            const RemovalLog* log = nullptr;
            uint64_t entry = 0;
        };

        Removals(const RemovalLog* log, uint64_t first, uint64_t last) : log(log), first(first), last(last) {}
        Iterator begin() const { return {log, first}; }
        Iterator end() const { return {log, last}; }
        size_t size() const { return static_cast<size_t>(last - first); }
        bool empty() const { return first == last; }

    private:
        const RemovalLog* log;
        uint64_t first, last;
    };

    // The slot that was collapsed.
    ::Slot* Slot = nullptr;
    // A number no other record of the map had; tells a slot whether it is listed here yet.
    uint64_t Serial = 0;

    // Makes this an empty record of the collapse of slot, appending to log from its head on.
    void Reset(::Slot* slot, uint64_t serial, RemovalLog& log)
    {
        Slot = slot;
        Serial = serial;
        this->log = &log;
        first = last = log.Head();
    }
    // Appends an empty removal set for slot and returns its entry number. Only the newest
    // record of the history appends.
    uint64_t Append(::Slot* slot)
    {
        const uint64_t entry = log->Append(slot);
        last = entry + 1;
        return entry;
    }
    // The words of the removal set of entry number `entry`, for adding removals to it.
    uint64_t* WordsAt(uint64_t entry) { return log->WordsAt(entry); }
    // Every recorded slot with its removals, in order of first recording.
    Removals RemovedModules() const { return {log, first, last}; }
    // The first entry and one past the last.
    uint64_t First() const { return first; }
    uint64_t Last() const { return last; }

private:
    RemovalLog* log = nullptr;
    uint64_t first = 0;
    uint64_t last = 0;
};

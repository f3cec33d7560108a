#pragma once

#include <atomic>
#include <cstdint>

// A number that grows with every object made in the process, copies included: a stable order for
// things otherwise told apart only by their addresses, which change from run to run. Any thread.
class CreationOrder
{
public:
    CreationOrder() : value(next()) {}
    // A copy is a new object and comes later than its original.
    CreationOrder(const CreationOrder&) : value(next()) {}
    // An object keeps its place when another's contents are assigned to it.
    CreationOrder& operator=(const CreationOrder&) { return *this; }

    // The object's place in the order of creation.
    uint64_t Value() const { return value; }

private:
    static uint64_t next()
    {
        static std::atomic<uint64_t> counter{0};
        return counter.fetch_add(1, std::memory_order_relaxed);
    }

    uint64_t value;
};

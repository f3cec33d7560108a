#include "engine/core/LockOrder.h"

#include "engine/core/DebugChecks.h"

#include <algorithm>
#include <string>

namespace
{
// The checked locks the thread holds, in the order taken (locks taken while the checks were off
// are not listed). Deeper nesting than this is not tracked (the program nests at most two).
constexpr int MAX_HELD = 16;
struct HeldLocks
{
    const OrderedMutex* Locks[MAX_HELD] = {};
    bool Alone[MAX_HELD] = {};
    int Count = 0;
};
thread_local HeldLocks held;

std::string describe(const OrderedMutex& mutex)
{
    return "'" + std::string(mutex.Name()) + "' (rank " + std::to_string(mutex.Rank()) + ")";
}
} // namespace

void OrderedMutex::check() const
{
    for (int i = 0; i < held.Count; i++)
    {
        const OrderedMutex& other = *held.Locks[i];
        std::string problem;
        if (&other == this)
            problem = "taking " + describe(*this) + " again on the thread that holds it";
        else if (alone || held.Alone[i])
            problem = "taking " + describe(*this) + " while holding " + describe(other) + ": " +
                      describe(alone ? *this : other) + " is never held with another lock";
        else if (other.rank >= rank)
            problem = "taking " + describe(*this) + " while holding " + describe(other) +
                      ": locks are taken in rising rank";
        if (!problem.empty())
        {
            DebugChecks::Fail("lock order: " + problem);
            return;
        }
    }
}

void OrderedMutex::noteTaken()
{
    if (held.Count < MAX_HELD)
    {
        held.Locks[held.Count] = this;
        held.Alone[held.Count] = alone;
        held.Count++;
    }
}

void OrderedMutex::noteReleased()
{
    // Usually the last one taken; a lock released out of turn is found further down.
    for (int i = held.Count - 1; i >= 0; i--)
        if (held.Locks[i] == this)
        {
            std::copy(held.Locks + i + 1, held.Locks + held.Count, held.Locks + i);
            std::copy(held.Alone + i + 1, held.Alone + held.Count, held.Alone + i);
            held.Count--;
            return;
        }
}

void OrderedMutex::lock()
{
    const bool checking = DebugChecks::Enabled();
    if (checking)
        check();
    mutex.lock();
    if (checking)
        noteTaken();
}

bool OrderedMutex::try_lock()
{
    const bool checking = DebugChecks::Enabled();
    if (checking)
        check();
    if (!mutex.try_lock())
        return false;
    if (checking)
        noteTaken();
    return true;
}

void OrderedMutex::unlock()
{
    noteReleased();
    mutex.unlock();
}

bool OrderedMutex::HeldByThisThread() const
{
    return std::find(held.Locks, held.Locks + held.Count, this) != held.Locks + held.Count;
}

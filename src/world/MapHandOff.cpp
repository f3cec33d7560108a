/*
 * Lets two threads signal each other through a few flags that share one lock and one condition
 * variable. A call that wakes changes its flags under the lock and notifies after releasing it.
 * Since waits for different conditions share that variable, notify_all wakes them all and each
 * checks its own condition again. A stop request stays set until Reset, so Attach and AwaitGrant
 * keep refusing until then.
 */
#include "world/MapHandOff.h"

#include <mutex>

bool MapHandOff::Attach()
{
    std::lock_guard guard(lock);
    if (stopRequested)
        return false;
    attached = true;
    return true;
}

void MapHandOff::Detach()
{
    {
        std::lock_guard guard(lock);
        attached = false;
        searchGranted = false;
        searchRunning = false;
    }
    wake.notify_all();
}

void MapHandOff::RequestStop()
{
    {
        std::lock_guard guard(lock);
        stopRequested = true;
    }
    wake.notify_all();
}

void MapHandOff::Reset()
{
    std::lock_guard guard(lock);
    stopRequested = false;
    buildingStarved = false;
    searchGranted = false;
    searchRunning = false;
    finished.clear();
}

bool MapHandOff::StopRequested()
{
    std::lock_guard guard(lock);
    return stopRequested;
}

bool MapHandOff::Attached()
{
    std::lock_guard guard(lock);
    return attached;
}

void MapHandOff::AwaitDetached()
{
    std::unique_lock guard(lock);
    wake.wait(guard, [this] { return !attached; });
}

bool MapHandOff::Pause(std::chrono::milliseconds minimum, std::chrono::milliseconds maximum)
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock guard(lock);
    if (wake.wait_until(guard, start + minimum, [this] { return stopRequested; }))
        return true;
    // The wait above ignores buildingStarved, so a building step cannot cut minimum short. Both
    // deadlines count from start: with 2 ms and 20 ms, a pause that is not starved ends at 2 ms, a
    // starved one by 20 ms.
    wake.wait_until(guard, start + maximum, [this] { return stopRequested || !buildingStarved; });
    return stopRequested;
}

void MapHandOff::NoteBuildingStep(bool skipped)
{
    {
        std::lock_guard guard(lock);
        if (buildingStarved == skipped)
            return;
        buildingStarved = skipped;
    }
    if (!skipped)
        wake.notify_all();
}

void MapHandOff::GrantSearch()
{
    {
        std::lock_guard guard(lock);
        if (!attached)
            return;
        searchGranted = true;
    }
    wake.notify_all();
}

bool MapHandOff::AwaitGrant()
{
    std::unique_lock guard(lock);
    wake.wait(guard, [this] { return searchGranted || stopRequested; });
    if (stopRequested)
        return false;
    searchGranted = false;
    // The grant turns into a running search under one hold of the lock, so AwaitSearch cannot find
    // both flags false before SearchDone.
    searchRunning = true;
    return true;
}

void MapHandOff::SearchDone()
{
    {
        std::lock_guard guard(lock);
        searchRunning = false;
    }
    wake.notify_all();
}

void MapHandOff::AwaitSearch()
{
    std::unique_lock guard(lock);
    wake.wait(guard, [this] { return (!searchGranted && !searchRunning) || !attached; });
}

#pragma once

#include "engine/core/LockOrder.h"
#include "engine/math/Vec3i.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <vector>

// The one hand-off between a worker thread that generates the map (the generator) and the map
// component's main thread. The conversation goes one way: the worker's owner calls the map
// component, and the map component never calls the worker; what the two threads tell each other
// passes through here.
//
// - Finished chunks, worker to map, under the map lock (no lock of its own): at the end of every
//   chunk the worker notes the chunk and the length of the build queue then; the building step
//   takes the notes, so it knows which chunks stand built once their slots are out of the queue.
// - Stopping, either way, under the hand-off lock: the worker attaches when it starts and detaches
//   when it ends; a stop request (by the worker's owner, or by the map component before its map
//   goes) wakes the worker's pause and ends it between chunks; AwaitDetached waits for that.
// - Pacing, map to worker, under the hand-off lock: a building step that found the map lock taken
//   says so, and the worker's next pause between chunks lasts until a building step has run (at
//   most the full pause), so the main thread never misses the lock two frames running.
// - Lockstep runs, under the hand-off lock: the main thread grants one search at the end of a
//   frame, the worker runs it, and the next building step waits until it is done.
//
// The hand-off lock may be taken under the map lock (game code stopping the generator inside the
// building step) but no lock is taken under it, and nothing waits on it for long.
class MapHandOff
{
public:
    // A chunk the worker finished: its address and how many slots the build queue held then.
    struct FinishedChunk
    {
        Vec3i Address;
        size_t QueuedSlots = 0;
    };

    // Worker thread, holding the map lock: the chunk at address is generated, and the build
    // queue holds queuedSlots slots (its own among them).
    void ChunkFinished(Vec3i address, size_t queuedSlots) { finished.push_back({address, queuedSlots}); }
    // Main thread, holding the map lock: the chunks finished since the last call, oldest first;
    // the caller clears the list once it took them.
    std::vector<FinishedChunk>& Finished() { return finished; }

    // Worker thread, when it starts: false (and nothing attached) when a stop is requested.
    bool Attach();
    // Worker thread, when it ends: wakes whoever waits for it.
    void Detach();
    // Any thread: asks the worker to end between two chunks; wakes its pause.
    void RequestStop();
    // Main thread, with no worker attached: a new worker may attach; forgets finished chunks.
    void Reset();
    // Any thread: whether a stop is requested.
    bool StopRequested();
    // Whether a worker is attached; any thread.
    bool Attached();
    // Main thread, never holding the map lock: waits until no worker is attached.
    void AwaitDetached();

    // Worker thread, between chunks: waits at least minimum, and beyond that until a building step
    // that found the map lock taken has run again, but at most maximum; returns true (at once) when
    // a stop is requested.
    bool Pause(std::chrono::milliseconds minimum, std::chrono::milliseconds maximum);
    // Main thread: the building step found the map lock taken (true) or ran (false).
    void NoteBuildingStep(bool skipped);

    // Lockstep, main thread: grants the worker one search and wakes it.
    void GrantSearch();
    // Lockstep, worker thread: waits for a granted search; false when a stop is requested.
    bool AwaitGrant();
    // Lockstep, worker thread: the granted search is done.
    void SearchDone();
    // Lockstep, main thread, never holding the map lock: waits until the granted search is done
    // (at once when none is granted or no worker is attached).
    void AwaitSearch();

private:
    std::vector<FinishedChunk> finished;
    OrderedMutex lock{"hand-off lock", 30};
    std::condition_variable_any wake;
    bool stopRequested = false;
    bool attached = false;
    bool buildingStarved = false;
    bool searchGranted = false;
    bool searchRunning = false;
};

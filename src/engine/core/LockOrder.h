#pragma once

#include <mutex>

// A mutex with a place in the program's lock order (docs/architecture.md lists them all). While
// the self-checks run (DebugChecks), every lock and try-lock checks what the calling thread
// already holds: a lock may only be taken while every lock held has a lower rank, and a lock
// marked alone is never held together with another checked lock. A breach is reported through
// DebugChecks::Fail, naming both locks, before the thread blocks. Meets the standard Lockable
// requirements (std::lock_guard, std::unique_lock, std::condition_variable_any). Any thread.
class OrderedMutex
{
public:
    // A lock called name (a literal that outlives the lock) at rank; alone: never held with
    // another checked lock.
    constexpr OrderedMutex(const char* name, int rank, bool alone = false)
        : name(name), rank(rank), alone(alone)
    {
    }
    OrderedMutex(const OrderedMutex&) = delete;
    OrderedMutex& operator=(const OrderedMutex&) = delete;

    // Takes the lock, waiting for it; checks the order first.
    void lock();
    // Takes the lock if it is free; checks the order first (a try-lock cannot deadlock, but a
    // pair taken in the wrong order elsewhere would).
    bool try_lock();
    // Releases the lock (held by this thread).
    void unlock();

    // The lock's name and rank.
    const char* Name() const { return name; }
    int Rank() const { return rank; }
    // Whether the calling thread holds this lock (known only while the checks run).
    bool HeldByThisThread() const;

private:
    void check() const;
    void noteTaken();
    void noteReleased();

    std::mutex mutex;
    const char* name;
    int rank;
    bool alone;
};

#pragma once

// Processor time, for statistics and benchmarks. Any thread.
class CpuClock
{
public:
    // The processor time the calling thread has used, in seconds (a steady clock's time where the
    // system cannot tell a thread's time).
    static double ThreadSeconds();
};

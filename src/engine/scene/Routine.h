#pragma once

#include <coroutine>
#include <exception>
#include <utility>

// Suspends a routine for the given time in game time (stretched by the time scale). Zero or
// less resumes it in the next frame.
struct WaitForSeconds
{
    float Seconds = 0.0f;
};

// Suspends a routine until the next frame.
struct NextFrame
{
};

// A routine: a coroutine that a component starts with StartRoutine and the scene resumes on the
// main thread after each wait. Written as a member function returning Routine that uses
// `co_await WaitForSeconds{t}`. Move-only; owns its coroutine frame.
class Routine
{
public:
    struct promise_type
    {
        float Wait = 0.0f;
        std::exception_ptr Error;

        Routine get_return_object()
        {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { Error = std::current_exception(); }
        std::suspend_always await_transform(WaitForSeconds wait)
        {
            Wait = wait.Seconds;
            return {};
        }
        std::suspend_always await_transform(NextFrame)
        {
            Wait = 0.0f;
            return {};
        }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            handle = std::exchange(other.handle, nullptr);
        }
        return *this;
    }
    ~Routine() { reset(); }

    // Runs the routine up to its next wait or its end. Rethrows a failure that escaped it.
    void Resume()
    {
        if (!handle || handle.done())
            return;
        handle.resume();
        if (handle.promise().Error)
            std::rethrow_exception(std::exchange(handle.promise().Error, nullptr));
    }
    // Whether the routine has ended (or holds nothing).
    bool Done() const { return !handle || handle.done(); }
    // The wait requested at the last suspension, in seconds of game time.
    float RequestedWait() const { return handle ? handle.promise().Wait : 0.0f; }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
    void reset()
    {
        if (handle)
            handle.destroy();
        handle = nullptr;
    }

    std::coroutine_handle<promise_type> handle;
};

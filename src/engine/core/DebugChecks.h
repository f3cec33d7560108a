#pragma once

#include <string>
#include <string_view>

// The switch and the failure report of the program's self-checks (the lock order, the culling
// registry's invariants, the range culling's list, the scene's component lists, the solver's
// support counts). A validator returns a description of the first broken invariant it finds, or
// an empty string. Debug and sanitizer builds (without NDEBUG) check
// by default; release builds only after SetEnabled(true). A failed check goes to the failure
// handler, which by default writes the message to standard error and aborts, as an assert would.
// Any thread; the switch and the handler are set at start-up or by tests.
class DebugChecks
{
public:
    // A failure handler: given the message of the broken check; may return (the program goes on).
    using Handler = void (*)(const std::string& message);

    // Whether the self-checks run.
    static bool Enabled();
    // Turns the self-checks on or off for every thread.
    static void SetEnabled(bool enabled);
    // Reports a broken check: calls the handler (by default: the message to stderr, then abort).
    static void Fail(const std::string& message);
    // Reports fault about structure ("structure: fault") unless fault is empty, as validators
    // return it; returns whether it was empty.
    static bool Check(std::string_view structure, const std::string& fault);
    // Installs a handler (null restores the default) and returns the one it replaces.
    static Handler SetFailureHandler(Handler handler);
};

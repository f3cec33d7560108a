#pragma once

#include <string>
#include <string_view>

// Checks of our own structures (component lists, the culling registry, the solver's counts) that
// debug and sanitizer builds run after structural changes. A validator returns a description of
// the first broken invariant it finds, or an empty string; a failure goes to the handler, which
// by default logs the description and aborts, like an assert. Tests install a handler of their own
// to see a failure they caused on purpose. Any thread may report; the handler is set before
// threads start.
class Validation
{
public:
    // Whether this build runs validators (asserts on).
#ifdef NDEBUG
    static constexpr bool ENABLED = false;
#else
    static constexpr bool ENABLED = true;
#endif

    // What a failure calls: the structure's name and the broken invariant's description.
    using Handler = void (*)(std::string_view structure, const std::string& fault);

    // Reports fault (when not empty) about structure to the handler. Returns whether it was empty.
    static bool Check(std::string_view structure, const std::string& fault);
    // Installs a handler (null: the default, which logs and aborts); returns the previous one.
    static Handler SetHandler(Handler handler);
};

/*
 * Keeps the self-check switch and the failure handler in two atomics, so any thread may read them
 * while another sets them. Check passes a non-empty fault to the handler through Fail, whether or
 * not the switch is on.
 */
#include "engine/core/DebugChecks.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
#ifdef NDEBUG
constexpr bool CHECKS_BY_DEFAULT = false;
#else
constexpr bool CHECKS_BY_DEFAULT = true;
#endif

std::atomic<bool> enabled{CHECKS_BY_DEFAULT};

void abortWith(const std::string& message)
{
    std::fprintf(stderr, "Self-check failed: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

std::atomic<DebugChecks::Handler> handler{&abortWith};
} // namespace

bool DebugChecks::Enabled()
{
    return enabled.load(std::memory_order_relaxed);
}

void DebugChecks::SetEnabled(bool value)
{
    enabled.store(value, std::memory_order_relaxed);
}

void DebugChecks::Fail(const std::string& message)
{
    handler.load()(message);
}

bool DebugChecks::Check(std::string_view structure, const std::string& fault)
{
    if (fault.empty())
        return true;
    Fail(std::string(structure) + ": " + fault);
    return false;
}

DebugChecks::Handler DebugChecks::SetFailureHandler(Handler replacement)
{
    // Null is swapped for the default before it is stored, so Fail can call the handler without
    // testing it.
    return handler.exchange(replacement ? replacement : &abortWith);
}

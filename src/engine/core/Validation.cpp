/*
 * Routes broken-invariant reports to one process-wide handler, kept in an atomic pointer that any
 * thread can read.
 */
#include "engine/core/Validation.h"

#include "engine/core/Log.h"

#include <atomic>
#include <cstdlib>

namespace
{
void logAndAbort(std::string_view structure, const std::string& fault)
{
    Log::Error("Validation failed for " + std::string(structure) + ": " + fault);
    std::abort();
}

std::atomic<Validation::Handler> handler{nullptr};
} // namespace

bool Validation::Check(std::string_view structure, const std::string& fault)
{
    if (fault.empty())
        return true;
    // Loaded once, so the null test and the call use the same handler.
    Handler current = handler.load();
    (current ? current : logAndAbort)(structure, fault);
    return false;
}

Validation::Handler Validation::SetHandler(Handler next)
{
    return handler.exchange(next);
}

/*
 * Records the first SIGINT or SIGTERM in a flag for the frame loop to poll, and lets a second one
 * end the process through the signal's default action.
 */
#include "StopSignals.h"

#include "engine/core/AtomicFile.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t received = 0;

void onSignal(int signal)
{
    if (received != 0)
    {
        RemoveUnfinishedFiles();
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        // The signal is blocked while its own handler runs, so the raised one arrives, now with
        // the default action, once this returns.
        return;
    }
    received = signal;
}
} // namespace

void StopSignals::Install()
{
    for (int signal : {SIGINT, SIGTERM})
    {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler = {};
        handler.sa_handler = onSignal;
        sigemptyset(&handler.sa_mask);
        // Interrupted reads and writes go on: the run ends at the end of the frame, not mid-write.
        handler.sa_flags = SA_RESTART;
        ::sigaction(signal, &handler, nullptr);
    }
}

int StopSignals::Received()
{
    return received;
}

int StopSignals::ExitStatus(int status)
{
    return status == 0 && received != 0 ? 128 + received : status;
}

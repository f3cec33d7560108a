#pragma once

// SIGINT and SIGTERM end a run of the game the way closing its window does: the frame loop stops
// at the end of the frame, the generator thread is joined and every output asked for is written;
// the exit status then says which signal ended it (128 + its number: 130, 143). A second signal
// while the outputs are written ends the program at once, removing any half-written file. A signal
// that was ignored when the program started (nohup, a background job) stays ignored. Install and
// ExitStatus from the main thread; the handler runs on whichever thread the signal reaches.
class StopSignals
{
public:
    // Installs the handlers; before any window opens, so the window library leaves them in place.
    static void Install();
    // The signal that asked the run to stop, or 0.
    static int Received();
    // A failure's status as it is; 0 becomes 128 + the signal's number after a stop signal.
    static int ExitStatus(int status);
};

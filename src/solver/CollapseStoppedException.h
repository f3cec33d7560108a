#pragma once

#include <exception>

// Raised out of a collapse run that stopped because AbstractMap::RequestStop was called. Not a
// failure: the map is consistent and the run can simply be made again later. Undone tells
// whether the map is exactly as before the run (every collapse of the run taken back, and what
// backtracking took back of earlier runs made again); it is false only when the run outgrew the
// history, which then holds the run's collapses so far, or when backtracking by place restarted a
// neighbourhood in the run and so kept what the history held for good.
class CollapseStoppedException : public std::exception
{
public:
    CollapseStoppedException(bool undone, int redone) : Undone(undone), Redone(redone) {}

    // Whether the map is as it was before the run.
    const bool Undone;
    // Collapses of earlier runs that backtracking had taken back and the stop made again.
    const int Redone;

    const char* what() const noexcept override { return "Collapse stopped."; }
};

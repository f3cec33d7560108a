#pragma once

#include <stdexcept>

// A collapse run that cannot finish: no open slot can be chosen, or a slot failed with nothing
// left to undo. The message names the slot and the reason.
class SolverError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

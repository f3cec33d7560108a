#pragma once

#include <exception>

class Slot;

// Raised when a slot is left without candidates; carries that slot. The collapse loop answers it
// by backtracking; elsewhere it reaches the caller.
class CollapseFailedException : public std::exception
{
public:
    explicit CollapseFailedException(::Slot* slot) : Slot(slot) {}

    // The slot left without candidates.
    ::Slot* const Slot;

    const char* what() const noexcept override { return "Collapse failed."; }
};

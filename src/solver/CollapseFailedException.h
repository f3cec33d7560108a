#pragma once

#include "engine/math/Vec3i.h"

#include <cstdio>
#include <exception>

class Slot;

// Raised when a slot is left without candidates; carries that slot and its position. The collapse
// loop answers it by backtracking; elsewhere it reaches the caller, whose message names the
// position (read when the failure was raised, so it stays valid after the map is gone).
class CollapseFailedException : public std::exception
{
public:
    CollapseFailedException(::Slot* slot, Vec3i position) : Slot(slot), Position(position)
    {
        std::snprintf(message, sizeof message, "Collapse failed at (%d, %d, %d): no candidates are left.",
                      position.x, position.y, position.z);
    }

    // The slot left without candidates; valid only while its map is.
    ::Slot* const Slot;
    // Where the slot stands.
    const Vec3i Position;

    const char* what() const noexcept override { return message; }

private:
    char message[96];
};

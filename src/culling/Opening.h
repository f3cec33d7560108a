#pragma once

#include "culling/Portal.h"
#include "engine/math/Box.h"
#include "engine/math/Vec3.h"

#include <cstdint>

// What the occlusion pass asks first of a portal, kept in line in the lists it scans (a room's
// portals, a chunk's openings to the outside) so that a portal failing the first tests is never
// read itself: where its face is, across which axis, and which side it is looked at from. A copy,
// made again whenever the registry changes the portals of the room or chunk that lists it, or
// their sides. Main thread only.
struct Opening
{
    // The portal's Bounds centre.
    Vec3 Center;
    // The portal's Direction (0, 1 or 2).
    uint8_t Direction = 0;
    // Whether the side it is looked at from (a room's own side; in a chunk's list of openings to
    // the outside, the side without a room) is the Position1 side.
    bool Side1 = false;
    // Whether both sides have a room.
    bool Inside = false;
    // The portal itself.
    Portal* Of = nullptr;
    // The room on the other side (null for the outside): the room a walk that enters the portal
    // from the side it is looked at from comes to.
    Room* Beyond = nullptr;

    bool operator==(const Opening&) const = default;
    // The portal's Bounds, exactly.
    Box Bounds() const { return Box(Center, Portal::FACE_SIZES[Direction]); }
    // The opening of portal seen from room's side (null: from the outside).
    static Opening From(Portal& portal, const Room* room)
    {
        return {portal.Bounds.Center,
                static_cast<uint8_t>(portal.Direction),
                portal.Room1 == room,
                portal.IsInside(),
                &portal,
                portal.Follow(room)};
    }
};

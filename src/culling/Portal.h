#pragma once

#include "engine/math/Box.h"
#include "engine/math/Color.h"
#include "engine/math/Plane.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"

#include <array>
#include <cstdint>

class CullingData;
class Room;

// The opening through the face between two neighbouring slot positions, with the room on each
// side (none for the outside), and the questions the occlusion culling asks about the camera.
// Sides are plain links, read by the occlusion pass for every portal it looks at: the registry
// that owns the rooms (CullingData) rewrites every side naming a room before the room goes, and
// clears both sides of a portal it lets go of. Main thread only.
class Portal
{
public:
    // The portal on the face between position and its neighbour in direction (0, 1 or 2; 3 to 5
    // are kept for the geometry questions to refuse), with the rooms the registry knows there.
    // Throws std::logic_error "Portal.Direction must be 0, 1 or 2." outside 0 .. 5.
    Portal(Vec3i position, int direction, const CullingData& cullingData);
    Portal(const Portal&) = delete;
    Portal& operator=(const Portal&) = delete;

    // The position the portal is keyed by.
    const Vec3i Position1;
    // Position1's neighbour across the face (on the negative side of the axis).
    const Vec3i Position2;
    // The direction from Position1 to Position2; names the axis across the face.
    const int Direction;
    // The face in world space, 0.4 thick across and a slot wide along it.
    const Box Bounds;
    // The room on the Position1 side; null for the outside.
    Room* Room1 = nullptr;
    // The room on the Position2 side; null for the outside.
    Room* Room2 = nullptr;
    // The occlusion pass that last walked through this portal, by the walk's flag (inside only
    // or not): entering again in the same pass would repeat the same steps.
    mutable std::array<uint64_t, 2> WalkedInPass{};

    // The size of the box of every portal across axis 0, 1 or 2: 0.4 across the face, a slot wide
    // along it.
    static const std::array<Vec3, 3> FACE_SIZES;
    // Room1 when set, else Room2.
    Room* GetRoom() const { return Room1 ? Room1 : Room2; }
    // Whether both sides have a room.
    bool IsInside() const { return Room1 && Room2; }
    // Replaces oldRoom by newRoom on each side that holds it (both when both do).
    void ReplaceRoom(const Room* oldRoom, Room* newRoom);
    // The room on the other side from currentRoom: Room2 when it is Room1, else Room1.
    Room* Follow(const Room* currentRoom) const { return Room1 == currentRoom ? Room2 : Room1; }
    // The room beyond the face as seen from the camera: Room2 when the camera is strictly on the
    // Position1 side, else Room1.
    Room* Follow(Vec3 cameraPosition) const;
    // Whether the camera is strictly on the side without Room1 (Position1's side when Room1 is
    // empty): for a portal to the outside, whether the camera is outside.
    bool FacesCamera(Vec3 cameraPosition) const;
    // Whether the camera is strictly on currentRoom's side (Position1's side when it is Room1).
    bool FacesCamera(const Room* currentRoom, Vec3 cameraPosition) const;
    // Five planes whose positive sides enclose what the camera sees through the opening beyond
    // the face: the four edges, then the face. Throws like the corners.
    std::array<Plane, 5> GetFrustumPlanes(Vec3 cameraPosition) const;
    // Debug lines: the outline of Bounds.
    void Draw(Color color) const;
    // Debug lines: from each corner 10 units onward along the ray from the camera. Throws like
    // the corners.
    void DrawFrustum(Vec3 cameraPosition, Color color) const;

private:
    // The four corners of the face in order around it. Throws std::logic_error "Portal.Direction
    // must be 0, 1 or 2." for any other direction.
    std::array<Vec3, 4> getCorners() const;
};

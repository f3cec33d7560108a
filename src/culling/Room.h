#pragma once

#include "culling/BlockRenderers.h"
#include "culling/Opening.h"
#include "engine/math/Color.h"
#include "engine/math/Vec3i.h"
#include "engine/scene/SceneObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Chunk;
class Portal;

// One interior slot of a room: where it is and the block built for it when it was registered.
struct RoomSlot
{
    Vec3i Position;
    ObjectHandle Instance;
};

// A connected group of interior slots, shown or hidden as a whole. Made, filled and dropped by
// the culling registry; switched by the occlusion culling. Main thread only.
class alignas(64) Room
{
public:
    // An empty room with a random debug colour; hidden while a scene runs, visible otherwise.
    Room();
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // What the occlusion pass reads of every room it looks at comes first, in one cache line
    // (the class is aligned to one).
    // The occlusion pass that last showed the room (the pass hides at its end what it did not show).
    uint64_t ShownInPass = 0;
    // The occlusion pass that last listed the room's portals that lead on from it in the camera's
    // view, where that list starts in the pass's own list, how long it is, and how many of those
    // portals lead to another room.
    uint64_t ListedInPass = 0;
    // The occlusion pass that last reached the room without a walk, and whether by steps that go
    // everywhere (not only into other rooms): the room and all beyond it are then shown.
    uint64_t ReachedInPass = 0;
    // Portals, as the occlusion pass reads them: each seen from the room's side, in list order
    // (one portal listed twice appears twice). Made again from Portals by ListOpenings when
    // OpeningsOutdated is set, which the registry does whenever it changes the room's portals or
    // their sides.
    std::vector<Opening> Openings;
    uint32_t FirstOnward = 0;
    uint32_t Onward = 0;
    uint32_t OnwardInside = 0;
    // The visibility last applied.
    bool Visible = false;
    // Set when the renderers may disagree with Visible; the next SetVisibility applies in full.
    bool VisibilityOutdated = false;
    bool OpeningsOutdated = true;
    bool ReachedEverywhere = false;
    // The portals on the room's boundary; one portal may be listed more than once.
    std::vector<std::shared_ptr<Portal>> Portals;
    // The renderers of every block of the room.
    BlockRenderers::List Renderers;
    // The room's slots in the order they joined it.
    std::vector<RoomSlot> Slots;
    // Debug colour (hue at random, full saturation and value); no logic reads it.
    ::Color Color;
    // The chunk that lists the room (where it was created); its range state is the room's.
    Chunk* ListingChunk = nullptr;

    // Makes Openings from Portals and clears OpeningsOutdated.
    void ListOpenings();
    // Draws every renderer of the room normally, or only its shadows; does nothing when visible
    // is already applied and the room is not outdated.
    void SetVisibility(bool visible);
    // Makes the block of every slot active or inactive (blocks about to be destroyed are left).
    void SetBlocksActive(bool active) const;
};

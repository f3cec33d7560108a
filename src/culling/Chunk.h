#pragma once

#include "culling/BlockRenderers.h"
#include "culling/Opening.h"
#include "engine/math/Box.h"
#include "engine/math/Vec3i.h"
#include "engine/scene/SceneObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class Portal;
class Room;
class Slot;

// A cube of slot positions: the exterior blocks built in it, the portals touching it and the rooms
// created in it, switched together by distance (range state), by view (exterior drawn or only
// casting shadows) and room by room. Made and dropped by the culling registry. Main thread only.
class Chunk
{
public:
    // An empty chunk with the given world box, in range and with its exterior drawn.
    explicit Chunk(Box bounds);
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    // The chunk's cube in world space.
    const Box Bounds;
    // The renderers of the exterior blocks registered here, block by block in the order of
    // Instances (only the chunk changes either list).
    BlockRenderers::List Renderers;
    // The objects of those blocks.
    std::vector<ObjectHandle> Instances;
    // The portals with at least one of their two positions in this chunk.
    std::vector<std::shared_ptr<Portal>> Portals;
    // The portals of Portals that have one room (openings to the outside), seen from the outside,
    // in list order: what the occlusion pass scans from outside. Made again from Portals by
    // ListOpenings when OpeningsOutdated is set, which the registry does whenever it changes the
    // chunk's portals or the sides of one of them.
    std::vector<Opening> Openings;
    bool OpeningsOutdated = true;
    // The rooms created in this chunk.
    std::vector<std::shared_ptr<Room>> Rooms;
    // The exterior visibility last applied.
    bool ExteriorBlocksVisible = true;
    // The occlusion pass that last showed the exterior (the pass hides at its end what it did not
    // show while the camera is in a room).
    uint64_t ExteriorShownInPass = 0;

    // Makes Openings from Portals and clears OpeningsOutdated.
    void ListOpenings();
    // The range state last applied.
    bool InRenderRange() const { return inRenderRange; }
    // Makes the exterior blocks and the blocks of every listed room active or inactive; always
    // runs in full. Blocks about to be destroyed are left alone.
    void SetInRenderRange(bool value);
    // Draws the exterior blocks normally, or only their shadows; nothing when already applied.
    void SetExteriorVisibility(bool value);
    // Applies the visibility to every listed room.
    void SetRoomVisibility(bool value);
    // Registers an exterior block whose object exists (a slot without a live object is ignored):
    // its renderers keep their shadow mode, its object takes the chunk's range state.
    void AddBlock(const Slot& slot);
    // Unregisters the block at the slot's position before its object goes; nothing when no
    // exterior block is registered there.
    void RemoveBlock(const Slot& slot);
    // Whether an exterior block is registered at position, and how many are.
    bool HoldsBlock(Vec3i position) const { return find(position) != held.size(); }
    size_t BlockCount() const { return held.size(); }

private:
    // An exterior block registered here: its position and how many renderers it added.
    struct HeldBlock
    {
        Vec3i Position;
        uint32_t RendererCount;
    };
    // The index in held of the block at position, or held.size().
    size_t find(Vec3i position) const;

    // The exterior blocks in the order of Instances; Renderers holds their renderers in the same
    // order, each block's together. A chunk holds a few dozen blocks: a list searched from the
    // front costs less than a map's nodes, made and freed with every block.
    std::vector<HeldBlock> held;
    bool inRenderRange = true;
};

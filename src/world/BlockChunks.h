#pragma once

#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"
#include "engine/scene/SceneObject.h"
#include "world/AddressSet.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The built blocks of the city grouped by chunk: the columns of ChunkSize x height x ChunkSize
// slots the generator makes, addressed (x, 0, z) as the generator addresses them. Each chunk's
// blocks live under one scene object of their own (a child of the map object), so that a chunk
// is dropped in one step and adding or removing a block costs in proportion to its chunk, not to
// the city. A chunk far from the target can be released (its objects dropped; the slots keep
// their modules) and is queued to be built again from its slots when the target comes back.
// Holds the bookkeeping; the map component does the building. Main thread only.
class BlockChunks
{
public:
    // A released chunk waiting to be built again, and the index of its next slot (slots in the
    // generator's order: x, then y, then z, each ascending, x outermost).
    struct Rebuild
    {
        Vec3i Address;
        int Next = 0;
    };

    // Forgets every chunk (the objects are the owner's to destroy) and uses chunkSize (>= 1) from
    // now on.
    void Reset(int chunkSize);
    // The chunk edge in slots.
    int ChunkSize() const { return chunkSize; }
    // The chunk address (x, 0, z) of a slot position.
    Vec3i AddressOf(Vec3i position) const;
    // The slot position of index i (0 .. ChunkSize^2 * height - 1) of a chunk.
    Vec3i SlotPosition(Vec3i address, int index, int height) const;
    // Horizontal distance from a world point to the centre of a chunk, the map's origin given.
    float Distance(Vec3 point, Vec3 origin, Vec3i address) const;
    // The largest horizontal distance from a chunk's centre to a point of its blocks.
    float HalfDiagonal() const;

    // The chunk's object, or null when it has none (never built, released, or destroyed by
    // game code).
    SceneObject* Find(Vec3i address) const;
    // The chunk's object, made as the last child of parent (at its origin, named
    // "Chunk (x, 0, z)") when missing.
    SceneObject& Provide(Vec3i address, SceneObject& parent);
    // Whether the chunk is released: its slots are not built until it is rebuilt.
    bool IsReleased(Vec3i address) const { return released.contains(address); }
    // Releases a chunk: its object (if any) is destroyed at the end of the frame with every block
    // below it, a pending rebuild of it is dropped, and it counts as released.
    void Release(Vec3i address);

    // Decides what changes for a target at focus: the chunks (with an object or waiting to be
    // rebuilt) farther than releaseDistance go to toRelease; released chunks within
    // rebuildDistance stop being released and are queued to be rebuilt, nearest first.
    void Plan(Vec3 focus, Vec3 origin, float releaseDistance, float rebuildDistance,
              std::vector<Vec3i>& toRelease);
    // The chunks waiting to be rebuilt, the next one first.
    std::deque<Rebuild>& Rebuilds() { return rebuilds; }
    // Number of chunks waiting to be rebuilt.
    size_t RebuildCount() const { return rebuilds.size(); }
    // Number of chunks released at the moment.
    size_t ReleasedCount() const { return released.size(); }
    // Number of chunks with an object.
    size_t ObjectCount() const { return objects.size(); }

private:
    int chunkSize = 4;
    std::unordered_map<Vec3i, ObjectHandle, Vec3iHash> objects;
    // A bit per released chunk: a long flight leaves every chunk behind it released.
    AddressSet released;
    std::deque<Rebuild> rebuilds;
    // Reused by Plan.
    std::vector<std::pair<float, Vec3i>> found;
};

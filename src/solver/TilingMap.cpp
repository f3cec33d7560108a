/*
 * Keeps a box of slots in one raw block and turns grid positions into pointers into it. The
 * constructor builds them with z running fastest, the order at() computes, so a slot's place in
 * the block follows from its position alone. Lookups wrap or reject a position first; the boundary
 * pass walks whole layers through at().
 */
#include "solver/TilingMap.h"

#include <cassert>
#include <memory>

TilingMap::TilingMap(Vec3i size, std::optional<uint64_t> seed, std::span<const Module> catalogue, Edges edges)
    : AbstractMap(seed, catalogue), Size(size), SideEdges(edges)
{
    assert(size.x >= 1 && size.y >= 1 && size.z >= 1 && "a tiling map has at least one slot");
    slotCount = static_cast<size_t>(size.x) * size.y * size.z;
    reserveSlots(slotCount);
    slots = std::allocator<Slot>().allocate(slotCount);
    try
    {
        for (int x = 0; x < size.x; x++)
            for (int y = 0; y < size.y; y++)
                for (int z = 0; z < size.z; z++)
                {
                    std::construct_at(slots + slotsBuilt, Vec3i(x, y, z), this);
                    // Counted only once the slot's constructor has returned, so after a throw
                    // slotsBuilt covers just the finished slots, the ones releaseSlots may
                    // destroy.
                    slotsBuilt++;
                }
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor threw, so the storage is
        // freed here.
        releaseSlots();
        throw;
    }
    reserveRun(slotCount);
}

TilingMap::~TilingMap()
{
    releaseSlots();
}

void TilingMap::releaseSlots()
{
    std::destroy_n(slots, slotsBuilt);
    std::allocator<Slot>().deallocate(slots, slotCount);
    slots = nullptr;
    slotsBuilt = 0;
}

Slot* TilingMap::GetSlot(Vec3i p)
{
    if (p.y < 0 || p.y >= Size.y)
        return nullptr;
    if (SideEdges == Edges::Closed && (p.x < 0 || p.x >= Size.x || p.z < 0 || p.z >= Size.z))
        return nullptr;
    // The remainder keeps the sign of p.x: with Size.x 5, -1 gives -1 and then 4, while 7 gives 2.
    int x = p.x % Size.x;
    if (x < 0)
        x += Size.x;
    int z = p.z % Size.z;
    if (z < 0)
        z += Size.z;
    return at(x, p.y, z);
}

SlotSequence TilingMap::GetAllSlots()
{
    // The position lives in the closure, so each call starts a new walk at the first slot; the map
    // must outlive the sequence.
    return SlotSequence([this, next = size_t{0}]() mutable -> Slot*
                        { return next < slotCount ? slots + next++ : nullptr; });
}

void TilingMap::ApplyBoundaryConstraints(std::span<const BoundaryConstraint> constraints)
{
    // Like the endless map: each constraint holds on every slot of its layer, on the faces its
    // direction names (the top, the bottom or all four sides).
    for (size_t i = 0; i < constraints.size(); i++)
    {
        const BoundaryConstraint& constraint = constraints[i];
        const int y = constraint.Layer(Size.y, i);
        for (int face : constraint.Faces())
            for (int x = 0; x < Size.x; x++)
                for (int z = 0; z < Size.z; z++)
                {
                    Slot* slot = at(x, y, z);
                    if (constraint.Mode == BoundaryConstraint::ConstraintMode::EnforceConnector)
                        slot->EnforceConnector(face, constraint.Connector);
                    else
                        slot->ExcludeConnector(face, constraint.Connector);
                }
    }
}

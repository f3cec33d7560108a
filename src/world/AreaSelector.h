#pragma once

#include "engine/math/Vec3i.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "world/MapBehaviour.h"

// Turns its own scene object, a box placed and scaled in the scene, into a box of cells in the
// form the map's box collapse takes: a first cell and a size in cells, the vertical extent kept
// inside the map's height. The selector assumes the map's object at the world origin. Read from
// the object each time; main thread.
class AreaSelector : public ComponentOf<AreaSelector>
{
public:
    // The map component whose height bounds the selection.
    ComponentHandle<::MapBehaviour> MapBehaviour;

    // The first cell: the object's world position over the cell size, halves rounded to even, y
    // held within 0 .. height - 1. (0, 0, 0), with one error logged, without an initialised map.
    Vec3i StartPosition() const;
    // The number of cells along x, y and z: the object's local scale over the cell size, halves
    // rounded to even, y cut to what is left above the start; never negative. (0, 0, 0), with one
    // error logged, without an initialised map.
    Vec3i Size() const;

    static void DeclareFields(FieldList<AreaSelector>& fields);

private:
    const InfiniteMap* map() const;
    mutable bool reported = false;
};

/*
 * Converts the object's transform into whole cells and cuts the result to the map's height. Both
 * queries first go through map(), which gives null until the behaviour is initialised. Size builds
 * on StartPosition, so its cut is measured from a start already held inside the map.
 */
#include "world/AreaSelector.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace
{
// Nearest integer with halves to even (the default rounding mode), clamped to the grid.
int toCell(float value)
{
    // NaN would pass through the clamp, and casting it or an out-of-range value to int is
    // undefined, so both are handled before the cast.
    if (std::isnan(value))
        return 0;
    double limit = MapBehaviour::GRID_LIMIT;
    return static_cast<int>(std::clamp(std::nearbyint(static_cast<double>(value)), -limit, limit));
}

Vec3i toCells(Vec3 v)
{
    const float size = AbstractMap::BLOCK_SIZE;
    return {toCell(v.x / size), toCell(v.y / size), toCell(v.z / size)};
}
} // namespace

void AreaSelector::DeclareFields(FieldList<AreaSelector>& fields)
{
    fields.Add("MapBehaviour", &AreaSelector::MapBehaviour);
}

const InfiniteMap* AreaSelector::map() const
{
    const ::MapBehaviour* behaviour = MapBehaviour.Get();
    if (behaviour && behaviour->Initialized())
        return behaviour->GetMap();
    // The flag is never cleared, so after the first report a selector returns null silently.
    if (!reported)
        Log::Error(
            "AreaSelector: MapBehaviour is not set or its map is not initialised; the selection is empty",
            Object());
    reported = true;
    return nullptr;
}

Vec3i AreaSelector::StartPosition() const
{
    const InfiniteMap* m = map();
    if (!m || !Object())
        return {};
    Vec3i s = toCells(Object()->WorldPosition());
    if (s.y >= m->Height)
        s.y = m->Height - 1;
    if (s.y < 0)
        s.y = 0;
    return s;
}

Vec3i AreaSelector::Size() const
{
    const InfiniteMap* m = map();
    if (!m || !Object())
        return {};
    Vec3i p = StartPosition();
    Vec3i n = toCells(Object()->LocalScale());
    // With height 8 and a start at y = 6, a box of 5 cells would reach 11, so n.y becomes 2.
    if (n.y + p.y >= m->Height)
        n.y = std::max(0, m->Height - p.y);
    // A mirrored (negative) scale selects nothing along that axis: the collapse takes no
    // negative sizes.
    n.x = std::max(0, n.x);
    n.y = std::max(0, n.y);
    n.z = std::max(0, n.z);
    return n;
}

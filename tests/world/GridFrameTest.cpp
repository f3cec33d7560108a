/*
 * Pins down how MapBehaviour converts between grid cells and world positions. MapAt places a map
 * object at a chosen origin, and each test sends values through its component in one direction or
 * both. The map itself is not initialised for this.
 */
#include "engine/scene/SceneObject.h"
#include "world/MapBehaviour.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
struct MapAt
{
    explicit MapAt(Vec3 origin)
    {
        object->SetLocalPosition(origin);
        map = object->AddComponent<MapBehaviour>();
    }
    std::shared_ptr<SceneObject> object = SceneObject::Create("Map");
    MapBehaviour* map = nullptr;
};

TEST(GridFrameTest, ConvertsBetweenCellsAndWorldPositionsAroundTheOrigin)
{
    MapAt at({10, 0, 0});
    EXPECT_EQ(at.map->GetWorldspacePosition(Vec3i(0, 0, 0)), Vec3(10, 1, 0));
    EXPECT_EQ(at.map->GetWorldspacePosition(Vec3i(2, 0, -1)), Vec3(14, 1, -2));
    struct Case
    {
        Vec3 World;
        Vec3i Cell;
    };
    // Cells are 2 units wide, centred on the origin in x and z but resting on it in y, and the
    // index is rounded down. For {9, 2, -1.001}, x gives -1 / 2 + 0.5 = 0, y gives 2 / 2 = 1, and
    // z gives -0.5005 + 0.5, just below zero, so -1.
    const Case cases[] = {
        {{10, 1, 0}, {0, 0, 0}},
        {{11, 1.99f, 0}, {1, 0, 0}},       // a boundary belongs to the cell on the positive side
        {{8.99f, -0.01f, 0}, {-1, -1, 0}}, // just below the origin is layer -1
        {{10.999f, 0, -1}, {0, 0, 0}},
        {{9, 2, -1.001f}, {0, 1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at.map->GetMapPosition(c.World), c.Cell)
            << c.World.x << ", " << c.World.y << ", " << c.World.z;
}

TEST(GridFrameTest, RoundTripsEveryCellWhereWorldPositionsAreExact)
{
    for (Vec3 origin : {Vec3(10, 0, 0), Vec3(0.3f, -7.7f, 1234.5f), Vec3(-5000.25f, 3, 0)})
    {
        MapAt at(origin);
        // At cell -3000001 the coordinate is near 6 million, where floats are 0.5 apart, so
        // rounding stays well within the 1 unit from a cell's centre to its edge.
        for (int v : {0, 1, -1, 2, -2, 7, -13, 1000, -1001, 123457, -654321, 2000000, -3000001})
        {
            for (Vec3i p : {Vec3i(v, 0, 0), Vec3i(0, v, 0), Vec3i(0, 0, v), Vec3i(v, v, -v)})
                ASSERT_EQ(at.map->GetMapPosition(at.map->GetWorldspacePosition(p)), p)
                    << p.ToString() << " from " << origin.x;
        }
    }
}

TEST(GridFrameTest, NonFiniteAndHugePositionsAreClamped)
{
    MapAt at({0, 0, 0});
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int L = MapBehaviour::GRID_LIMIT;
    // Converting NaN or an out-of-range float to int is undefined in C++, so both must be dealt
    // with before the cast.
    EXPECT_EQ(at.map->GetMapPosition({nan, nan, nan}), Vec3i(0, 0, 0));
    EXPECT_EQ(at.map->GetMapPosition({inf, -inf, 1e30f}), Vec3i(L, -L, L));
    EXPECT_EQ(at.map->GetMapPosition({-3e38f, 3e38f, -inf}), Vec3i(-L, L, -L));
}
} // namespace

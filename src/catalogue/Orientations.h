#pragma once

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"

#include <array>
#include <string_view>

// The six faces of a grid cell by direction index, their grid and world vectors, the rotations
// that turn +z onto each face, and the cyclic order of the side faces under a quarter turn. The
// tables are built once before main runs, so any thread may read them.
class Orientations
{
public:
    // The face towards -x.
    static constexpr int LEFT = 0;
    // The face towards -y.
    static constexpr int DOWN = 1;
    // The face towards -z.
    static constexpr int BACK = 2;
    // The face towards +x; a direction's opposite is (d + 3) % 6.
    static constexpr int RIGHT = 3;
    // The face towards +y.
    static constexpr int UP = 4;
    // The face towards +z.
    static constexpr int FORWARD = 5;

    // The same six values as a named enumeration; converts one-to-one to and from int.
    enum class Enum
    {
        Left = 0,
        Down = 1,
        Back = 2,
        Right = 3,
        Up = 4,
        Forward = 5,
    };

    // The side faces in the order one quarter turn advances them: LEFT, BACK, RIGHT, FORWARD.
    static constexpr std::array<int, 4> HorizontalDirections = {LEFT, BACK, RIGHT, FORWARD};
    // Display names of the faces ("-Red (Left)" ... "+Blue (Forward)").
    static constexpr std::array<std::string_view, 6> Names = {
        "-Red (Left)", "-Green (Down)", "-Blue (Back)", "+Red (Right)", "+Green (Up)", "+Blue (Forward)"};

    // For each direction, the rotation turning +z onto it with +y kept up (about x when vertical).
    static const std::array<Quat, 6>& Rotations();
    // For each direction, its grid vector; add it to a position to reach the neighbouring cell.
    static const std::array<Vec3i, 6>& Direction();
    // For each direction, its unit vector.
    static const std::array<Vec3, 6>& Vectors();

    // The direction that `direction` becomes after `amount` quarter turns about +y. UP and DOWN
    // stay; a horizontal value outside 0..5 or a negative resulting position throws
    // std::out_of_range.
    static int Rotate(int direction, int amount);
    // False for DOWN and UP, true for every other value.
    static constexpr bool IsHorizontal(int orientation) { return orientation != DOWN && orientation != UP; }
    // The direction index of an axis vector: the first of x<0, y<0, z<0, x>0, y>0 that holds,
    // else FORWARD (also for the zero vector and for NaN components).
    static int GetIndex(Vec3 direction);
    // The opposite direction, (d + 3) mod 6.
    static constexpr int Opposite(int direction) { return (direction + 3) % 6; }
};

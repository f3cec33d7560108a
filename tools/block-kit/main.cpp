// block-kit: writes the city's block kit: one OBJ mesh per block type, built from boxes, and the
// prototype collection file that lists them in collection order (docs/block-kit.md). Connectors are
// not written here; the catalogue builder guesses them from the meshes.
//
// Every block lies in its own frame from -1 to +1. Box faces that lie on a block face plane are left
// out (the neighbour continues the geometry there, so they would be hidden), except where a box is
// "capped": then such a face is drawn as a fan of four triangles around its centre, which looks the
// same mirrored and turned, so it never makes a fingerprint one-handed. Everything a block shows
// towards air stays at least 0.02 inside its face planes and does not count for fingerprints; the
// joint covers between neighbouring walls reach across with single triangle corners only.

#include "catalogue/BoxMeshBuilder.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/StandardOutput.h"
#include "engine/mesh/MeshFile.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Json = nlohmann::ordered_json;

// Colours that tell the parts apart.
constexpr Color ASPHALT{0.22f, 0.22f, 0.24f};
constexpr Color MARKING{0.95f, 0.95f, 0.85f};
constexpr Color PAVING{0.62f, 0.60f, 0.56f};
constexpr Color PLAZA{0.80f, 0.72f, 0.58f};
constexpr Color GRASS{0.30f, 0.55f, 0.25f};
constexpr Color LEAVES{0.18f, 0.42f, 0.18f};
constexpr Color TRUNK{0.40f, 0.28f, 0.16f};
constexpr Color WATER{0.25f, 0.50f, 0.85f};
constexpr Color FACADE{0.78f, 0.52f, 0.38f};
constexpr Color FACADE_BLANK{0.70f, 0.46f, 0.34f};
constexpr Color SHOPFRONT{0.30f, 0.30f, 0.36f};
// Glass is see-through: the renderer blends it over the room behind.
constexpr Color GLASS{0.55f, 0.78f, 0.95f, 0.35f};
constexpr Color DOOR{0.45f, 0.25f, 0.12f};
constexpr Color FLOOR{0.72f, 0.62f, 0.45f};
constexpr Color CEILING{0.92f, 0.90f, 0.86f};
constexpr Color PARTITION{0.93f, 0.88f, 0.70f};
constexpr Color ROOF{0.48f, 0.20f, 0.18f};
constexpr Color PARAPET{0.60f, 0.58f, 0.55f};
constexpr Color METAL{0.55f, 0.58f, 0.62f};
constexpr Color DECK{0.50f, 0.42f, 0.35f};
constexpr Color RAIL{0.85f, 0.85f, 0.88f};
constexpr Color STONE{0.66f, 0.64f, 0.60f};
constexpr Color STEP{0.58f, 0.56f, 0.54f};
constexpr Color ROCK{0.35f, 0.30f, 0.27f};
constexpr Color LAMP{0.98f, 0.92f, 0.50f};
constexpr Color FURNITURE{0.55f, 0.36f, 0.22f};
constexpr Color CUSHION{0.30f, 0.42f, 0.62f};
constexpr Color SHELF{0.86f, 0.84f, 0.80f};

// Geometry that meets a face plane, shared by all blocks so the fingerprints agree.
constexpr float EDGE = 0.98f;      // panels and façades stop here, short of the face planes
constexpr float SLAB_TOP = -0.8f;  // top of the ground slab and of roof slabs: the walking level
constexpr float PANEL = 0.85f;     // floor and ceiling panels reach from the face plane to here
constexpr float TAB = 0.8f;        // half width of the tabs that mark open sides
constexpr float DECK_HALF = 0.6f;  // half width of walkway decks
constexpr float DECK_LOW = -0.95f; // underside of walkway decks and tabs
// Joint covers reach this far past a face plane, to the neighbour's façade (2 - EDGE), and end
// this far short of a storey's top and bottom, where the covers of the storey above take over.
constexpr float JOINT_REACH = 2.0f - EDGE;
constexpr float JOINT_END = 0.985f;
constexpr float TOOTH = 0.8f;           // about the length of a joint cover's teeth along the joint
constexpr float PARAPET_TOP = -0.45f;   // top of the parapets around roofs
constexpr float PARAPET_INSIDE = 0.86f; // the parapets' inner face

constexpr int CAP_DOWN = 1 << 1;
constexpr int CAP_SIDES = (1 << 0) | (1 << 2) | (1 << 3) | (1 << 5);
constexpr int CAP_ALL = 63;

enum Side
{
    LEFT = 0,
    BACK = 2,
    RIGHT = 3,
    FORWARD = 5
};

class Block
{
public:
    // Adds a box; its faces on the face planes are left out, except those in capMask (bit d for
    // direction d), which are drawn as fans; so are the faces in hiddenMask.
    void Box(Vec3 min, Vec3 max, Color color, int capMask = 0, int hiddenMask = 0)
    {
        for (int d = 0; d < 6; d++)
        {
            if (hiddenMask & (1 << d))
                continue;
            if (!onPlane(min, max, d))
                builder.AddBoxFace(min, max, d, color);
            else if (capMask & (1 << d))
                fan(min, max, d, color);
        }
    }

    // Adds a box described for the BACK side (z = -1), turned onto `side`.
    // Adds a box described for the BACK side, turned onto `side`, without its top (hideTop) and
    // bottom (hideBottom) faces where they rest against other geometry.
    void SideBox(int side, Vec3 min, Vec3 max, Color color, bool hideBottom = false, bool hideTop = false)
    {
        Vec3 a = turned(side, min), b = turned(side, max);
        Box({std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
            {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}, color, 0,
            (hideBottom ? 1 << 1 : 0) | (hideTop ? 1 << 4 : 0));
    }

    // Adds a triangle described for the BACK side, turned onto `side`, facing `outward` (before the
    // turn) whatever order its corners come in.
    void SideTriangle(int side, Vec3 a, Vec3 b, Vec3 c, Vec3 outward, Color color)
    {
        if (Vec3::Dot(Vec3::Cross(b - a, c - a), outward) < 0)
            std::swap(b, c);
        std::array<Vec3, 3> corners{a, b, c};
        for (Vec3& corner : corners)
            corner = turned(side, corner);
        triangles.emplace_back(corners, color);
    }

    TriangleMesh Mesh() const
    {
        TriangleMesh mesh = builder.Mesh();
        for (const auto& [corners, color] : triangles)
        {
            int first = static_cast<int>(mesh.Vertices.size());
            for (Vec3 corner : corners)
            {
                mesh.Vertices.push_back(corner);
                mesh.Colors.push_back(color);
            }
            for (int corner = 0; corner < 3; corner++)
                mesh.Triangles.push_back(first + corner);
        }
        for (const auto& [corners, color] : fans)
        {
            Vec3 centre = (corners[0] + corners[2]) * 0.5f;
            int first = static_cast<int>(mesh.Vertices.size());
            for (Vec3 corner : corners)
            {
                mesh.Vertices.push_back(corner);
                mesh.Colors.push_back(color);
            }
            mesh.Vertices.push_back(centre);
            mesh.Colors.push_back(color);
            for (int i = 0; i < 4; i++)
                for (int corner : {4, i, (i + 1) % 4})
                    mesh.Triangles.push_back(first + corner);
        }
        return mesh;
    }

private:
    static Vec3 turned(int side, Vec3 p)
    {
        // One quarter turn: +z onto +x, +x onto -z, -z onto -x.
        for (int i = 0; i < turnsFromBack(side); i++)
            p = {p.z, p.y, -p.x};
        return p;
    }

    static int turnsFromBack(int side)
    {
        switch (side)
        {
        case LEFT:
            return 1;
        case FORWARD:
            return 2;
        case RIGHT:
            return 3;
        default:
            return 0;
        }
    }

    static bool onPlane(Vec3 min, Vec3 max, int d)
    {
        switch (d)
        {
        case 0:
            return min.x <= -1.0f;
        case 1:
            return min.y <= -1.0f;
        case 2:
            return min.z <= -1.0f;
        case 3:
            return max.x >= 1.0f;
        case 4:
            return max.y >= 1.0f;
        default:
            return max.z >= 1.0f;
        }
    }

    void fan(Vec3 min, Vec3 max, int d, Color color)
    {
        // The same corner order as the box builder: counter-clockwise seen from outside.
        const float x0 = min.x, y0 = min.y, z0 = min.z, x1 = max.x, y1 = max.y, z1 = max.z;
        const std::array<std::array<Vec3, 4>, 6> corners{{
            {{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}},
            {{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}},
            {{{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}},
            {{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}},
            {{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}},
            {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}},
        }};
        fans.emplace_back(corners[d], color);
    }

    BoxMeshBuilder builder;
    std::vector<std::pair<std::array<Vec3, 4>, Color>> fans;
    std::vector<std::pair<std::array<Vec3, 3>, Color>> triangles;
};

// What a side of a block is.
enum class SideKind
{
    Open,      // interior continues into the next cell (a tab under the floor marks it)
    Closed,    // closed wall panel between rooms
    Door,      // wall panel with a door between rooms
    Window,    // façade with a window
    Blank,     // façade without opening
    ShopFront, // ground floor façade with a wide window
    Entrance,  // ground floor façade with a street door
    Edge,      // roof edge with a parapet
    Roof,      // roof continues (a tab under the roof slab marks it)
    Deck,      // walkway deck continues
    Road,      // road marking continues
    Plain      // nothing special
};

// Face flags of the collection file.
struct FaceFlags
{
    bool Walkable = false;
    bool IsOcclusionPortal = false;
    bool EnforceWalkableNeighbor = false;
    std::vector<std::string> ExcludedNeighbours;
};

struct Prototype
{
    std::string Name;
    std::string Mesh; // file name, empty for none
    float Probability = 1.0f;
    bool Spawn = true;
    bool IsInterior = false;
    std::array<FaceFlags, 6> Faces{};
    std::function<void(Block&)> Build;
};

std::array<int, 4> sides()
{
    return {LEFT, BACK, RIGHT, FORWARD};
}

// The ground slab every block of the bottom layer stands on; its underside is what the bottom
// boundary constraint requires.
void groundSlab(Block& b, Color color)
{
    b.Box({-1, -1, -1}, {1, SLAB_TOP, 1}, color, CAP_DOWN);
}

bool isFacade(SideKind kind)
{
    return kind == SideKind::Window || kind == SideKind::Blank || kind == SideKind::ShopFront ||
           kind == SideKind::Entrance;
}

// A band along a wall's joint (from Low to High along it) and its colour.
struct Band
{
    float Low;
    float High;
    Color Colour;
};

// Where a joint cover lies in the BACK frame: a point (u, t) of the cover, u across the joint (the
// wall's end at u = EDGE, the face plane at u = 1) and t along it, is Origin + u * Across + t * Along;
// the cover faces Outward.
struct CoverPlane
{
    Vec3 Origin;
    Vec3 Across;
    Vec3 Along;
    Vec3 Outward;

    Vec3 At(float u, float t) const { return Origin + Across * u + Along * t; }
};

// The outer face of a wall (z = -EDGE), with t the height.
constexpr CoverPlane OUTER_FACE{{0, 0, -EDGE}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}};

// Covers the joint between this wall and the next cell's wall along the same side. Walls stop EDGE
// from the face plane, so the joint is twice (1 - EDGE) wide. Each cell fills it with teeth pointing
// across the face plane: triangles with their base on the cell's own wall end and one corner on the
// neighbour's, so no triangle edge lies in the face plane and the face fingerprints stay those of
// the bare walls. The +x end's teeth start at a band's low end, the -x end's half a tooth later:
// teeth from both sides of a joint tile it without gap or overlap.
void jointCovers(Block& b, int side, bool plusEnd, bool minusEnd, const std::vector<Band>& bands,
                 const CoverPlane& plane = OUTER_FACE)
{
    for (const Band& band : bands)
    {
        const int teeth = std::max(1, static_cast<int>(std::lround((band.High - band.Low) / TOOTH)));
        const float pitch = (band.High - band.Low) / static_cast<float>(teeth);
        for (int k = 0; k <= teeth; k++)
        {
            const float t = band.Low + pitch * static_cast<float>(k);
            if (plusEnd && k < teeth)
                b.SideTriangle(side, plane.At(EDGE, t), plane.At(EDGE, t + pitch),
                               plane.At(JOINT_REACH, t + pitch / 2), plane.Outward, band.Colour);
            if (minusEnd)
                b.SideTriangle(side, plane.At(-EDGE, std::max(t - pitch / 2, band.Low)),
                               plane.At(-EDGE, std::min(t + pitch / 2, band.High)), plane.At(-JOINT_REACH, t),
                               plane.Outward, band.Colour);
        }
    }
}

// Where storeys meet, the joint's bands leave a small square between JOINT_END of the lower storey
// and of the upper one; the +x end of the lower storey (top colour) and the -x end of the upper one
// (bottom colour) each cover half of it, split along its diagonal, each triangle with one corner
// past either face plane.
void storeyJointCovers(Block& b, int side, bool plusEnd, bool minusEnd, std::optional<Color> top,
                       std::optional<Color> bottom)
{
    const CoverPlane& p = OUTER_FACE;
    if (plusEnd && top)
        b.SideTriangle(side, p.At(EDGE, JOINT_END), p.At(JOINT_REACH, JOINT_END), p.At(EDGE, 2 - JOINT_END),
                       p.Outward, *top);
    if (minusEnd && bottom)
        b.SideTriangle(side, p.At(-EDGE, -2 + JOINT_END), p.At(-EDGE, -JOINT_END),
                       p.At(-JOINT_REACH, -JOINT_END), p.Outward, *bottom);
}

// The joint covers of a room storey's wall end (a façade's, or a corner post's in the plane where a
// façade of the next cell may stand): the floor edge, the wall and the ceiling edge, and the halves
// of the squares where storeys meet. Posts carry the same covers as façades, so where a building
// turns inwards the post's teeth and the façade's tile the joint between them.
void wallEndCovers(Block& b, int side, bool plusEnd, bool minusEnd, bool groundFloor, float floorTop,
                   Color wall)
{
    jointCovers(b, side, plusEnd, minusEnd,
                {{groundFloor ? SLAB_TOP : -JOINT_END, floorTop, FLOOR},
                 {floorTop, PANEL, wall},
                 {PANEL, JOINT_END, CEILING}});
    storeyJointCovers(b, side, plusEnd, minusEnd, CEILING,
                      groundFloor ? std::nullopt : std::optional<Color>(FLOOR));
}

// A few pieces of furniture, so a room seen through its windows reads as one: a lamp under the
// ceiling, a desk with a chair, and a shelf or a plant. `variant` moves and changes them from one
// block type to the next. Everything stays well inside the cell; faces that rest on the floor or
// against the ceiling are left out, as nobody sees them.
void furnish(Block& b, float floorTop, int variant)
{
    constexpr int NO_BOTTOM = 1 << 1, NO_TOP = 1 << 4;
    b.Box({-0.3f, PANEL - 0.04f, -0.3f}, {0.3f, PANEL, 0.3f}, LAMP, 0, ~NO_BOTTOM & 63);
    const float tx = variant % 2 == 0 ? 0.25f : -0.25f, tz = variant % 3 == 0 ? -0.2f : 0.25f;
    b.Box({tx - 0.3f, floorTop, tz - 0.2f}, {tx + 0.3f, floorTop + 0.45f, tz + 0.2f}, FURNITURE, 0,
          NO_BOTTOM);
    const float cx = tx + (variant % 2 == 0 ? -0.45f : 0.45f);
    b.Box({cx - 0.1f, floorTop, tz - 0.1f}, {cx + 0.1f, floorTop + 0.5f, tz + 0.1f}, CUSHION, 0, NO_BOTTOM);
    if (variant % 2 == 0)
        b.Box({-0.7f, floorTop, 0.55f}, {-0.35f, floorTop + 1.1f, 0.7f}, SHELF, 0, NO_BOTTOM);
    else
    {
        b.Box({0.5f, floorTop, -0.7f}, {0.7f, floorTop + 0.25f, -0.5f}, TRUNK, 0, NO_BOTTOM | NO_TOP);
        b.Box({0.52f, floorTop + 0.25f, -0.68f}, {0.68f, floorTop + 0.6f, -0.52f}, LEAVES, 0, NO_BOTTOM);
    }
}

void facadeWall(Block& b, int side, SideKind kind, float bottom)
{
    const Color wall = kind == SideKind::Blank       ? FACADE_BLANK
                       : kind == SideKind::ShopFront ? SHOPFRONT
                                                     : FACADE;
    // The wall's pieces stand on the floor and reach the ceiling, which hide their ends.
    const float back = -EDGE, front = -PANEL;
    if (kind == SideKind::Blank)
    {
        b.SideBox(side, {-EDGE, bottom, back}, {EDGE, PANEL, front}, wall, true, true);
        return;
    }
    float holeX = 0.45f, holeLow = -0.25f, holeHigh = 0.45f;
    if (kind == SideKind::ShopFront)
        holeX = 0.75f, holeLow = bottom + 0.15f, holeHigh = 0.55f;
    if (kind == SideKind::Entrance)
        holeX = 0.35f, holeLow = bottom, holeHigh = 0.4f;
    b.SideBox(side, {-EDGE, bottom, back}, {-holeX, PANEL, front}, wall, true, true);
    b.SideBox(side, {holeX, bottom, back}, {EDGE, PANEL, front}, wall, true, true);
    b.SideBox(side, {-holeX, holeHigh, back}, {holeX, PANEL, front}, wall, false, true);
    if (holeLow > bottom)
        b.SideBox(side, {-holeX, bottom, back}, {holeX, holeLow, front}, wall, true, false);
    if (kind == SideKind::Entrance)
        b.SideBox(side, {-holeX, bottom, -0.90f}, {holeX, holeHigh, -0.88f}, DOOR, true, true);
    else
        b.SideBox(side, {-holeX, holeLow, -0.91f}, {holeX, holeHigh, -0.90f}, GLASS, true, true);
}

// A room storey: floor and ceiling panels (the closed panel shape), and each side by its kind.
void room(Block& b, const std::array<SideKind, 4>& kinds, bool groundFloor, int variant)
{
    float floorTop = -PANEL;
    if (groundFloor)
    {
        groundSlab(b, PAVING);
        b.Box({-EDGE, SLAB_TOP, -EDGE}, {EDGE, -0.76f, EDGE}, FLOOR);
        floorTop = -0.76f;
    }
    else
        b.Box({-EDGE, -1, -EDGE}, {EDGE, -PANEL, EDGE}, FLOOR);
    b.Box({-EDGE, PANEL, -EDGE}, {EDGE, 1, EDGE}, CEILING);
    for (int i = 0; i < 4; i++)
    {
        const int side = sides()[i];
        switch (kinds[i])
        {
        case SideKind::Open:
            if (groundFloor)
                b.SideBox(side, {-TAB, SLAB_TOP, -1}, {TAB, -0.76f, -EDGE}, FLOOR);
            else
                b.SideBox(side, {-TAB, DECK_LOW, -1}, {TAB, -PANEL, -EDGE}, FLOOR);
            break;
        case SideKind::Closed:
            b.SideBox(side, {-EDGE, -EDGE, -1}, {EDGE, EDGE, -0.9f}, PARTITION);
            break;
        case SideKind::Door:
            b.SideBox(side, {-EDGE, -EDGE, -1}, {-0.4f, EDGE, -0.9f}, PARTITION);
            b.SideBox(side, {0.4f, -EDGE, -1}, {EDGE, EDGE, -0.9f}, PARTITION);
            b.SideBox(side, {-0.4f, 0.5f, -1}, {0.4f, EDGE, -0.9f}, PARTITION);
            break;
        default:
            facadeWall(b, side, kinds[i], floorTop);
            break;
        }
        if (isFacade(kinds[i]))
        {
            // A wall that runs on into the next cell (the neighbouring side is no façade) has its
            // joint covered; at a corner the two façades of this cell meet by themselves.
            const Color wall = kinds[i] == SideKind::Blank       ? FACADE_BLANK
                               : kinds[i] == SideKind::ShopFront ? SHOPFRONT
                                                                 : FACADE;
            const bool plusEnd = !isFacade(kinds[(i + 1) % 4]), minusEnd = !isFacade(kinds[(i + 3) % 4]);
            wallEndCovers(b, side, plusEnd, minusEnd, groundFloor, floorTop, wall);
        }
        // A post in each corner between two open sides. Where the building turns inwards the two
        // façades end at such a corner of this cell, and the post closes the gap between them; in
        // open floors the posts are a grid of columns. The post's outer faces lie in the planes
        // of those façades, and their teeth reach across to the façades' teeth (or to the next
        // cell's post): without them half of each joint beside the post would stay open.
        if (kinds[i] == SideKind::Open && kinds[(i + 1) % 4] == SideKind::Open)
        {
            b.SideBox(side, {PANEL, floorTop, -EDGE}, {EDGE, PANEL, -PANEL}, FACADE);
            wallEndCovers(b, side, true, false, groundFloor, floorTop, FACADE);
            wallEndCovers(b, sides()[(i + 1) % 4], false, true, groundFloor, floorTop, FACADE);
        }
    }
    furnish(b, floorTop, variant);
}

// A flat roof: the roof slab (the closed panel shape below), parapets on edge sides, tabs on sides
// where the roof continues, a deck where a walkway joins.
void roof(Block& b, const std::array<SideKind, 4>& kinds)
{
    b.Box({-EDGE, -1, -EDGE}, {EDGE, SLAB_TOP, EDGE}, ROOF);
    auto parapet = [&](int i)
    {
        return kinds[i] == SideKind::Edge || kinds[i] == SideKind::Deck;
    };
    for (int i = 0; i < 4; i++)
    {
        const int side = sides()[i];
        if (parapet(i))
        {
            // The parapet's joints show from the street, from the roof and from above.
            const bool plusEnd = !parapet((i + 1) % 4), minusEnd = !parapet((i + 3) % 4);
            jointCovers(b, side, plusEnd, minusEnd,
                        {{-JOINT_END, SLAB_TOP, ROOF}, {SLAB_TOP, PARAPET_TOP, PARAPET}});
            jointCovers(b, side, plusEnd, minusEnd, {{SLAB_TOP, PARAPET_TOP, PARAPET}},
                        {{0, 0, -PARAPET_INSIDE}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
            jointCovers(b, side, plusEnd, minusEnd, {{-EDGE, -PARAPET_INSIDE, PARAPET}},
                        {{0, PARAPET_TOP, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}});
            storeyJointCovers(b, side, plusEnd, minusEnd, std::nullopt, ROOF);
        }
        if (kinds[i] == SideKind::Roof)
            b.SideBox(side, {-TAB, DECK_LOW, -1}, {TAB, SLAB_TOP, -EDGE}, ROOF);
        else if (kinds[i] == SideKind::Edge)
            b.SideBox(side, {-EDGE, SLAB_TOP, -EDGE}, {EDGE, PARAPET_TOP, -PARAPET_INSIDE}, PARAPET);
        else if (kinds[i] == SideKind::Deck)
        {
            b.SideBox(side, {-DECK_HALF, DECK_LOW, -1}, {DECK_HALF, SLAB_TOP, -EDGE}, DECK);
            b.SideBox(side, {-EDGE, SLAB_TOP, -EDGE}, {-DECK_HALF, PARAPET_TOP, -PARAPET_INSIDE}, PARAPET);
            b.SideBox(side, {DECK_HALF, SLAB_TOP, -EDGE}, {EDGE, PARAPET_TOP, -PARAPET_INSIDE}, PARAPET);
        }
    }
}

// A walkway: a deck that joins on its deck sides, railings on the others.
void walkway(Block& b, const std::array<SideKind, 4>& kinds, Color deck = DECK)
{
    b.Box({-DECK_HALF, DECK_LOW, -DECK_HALF}, {DECK_HALF, SLAB_TOP, DECK_HALF}, deck);
    for (int i = 0; i < 4; i++)
    {
        const int side = sides()[i];
        if (kinds[i] == SideKind::Deck)
        {
            b.SideBox(side, {-DECK_HALF, DECK_LOW, -1}, {DECK_HALF, SLAB_TOP, -DECK_HALF}, deck);
            b.SideBox(side, {-DECK_HALF, SLAB_TOP, -EDGE}, {-0.55f, -0.3f, -DECK_HALF}, RAIL);
            b.SideBox(side, {0.55f, SLAB_TOP, -EDGE}, {DECK_HALF, -0.3f, -DECK_HALF}, RAIL);
        }
        else
            b.SideBox(side, {-DECK_HALF, SLAB_TOP, -DECK_HALF}, {DECK_HALF, -0.3f, -0.55f}, RAIL);
    }
}

void street(Block& b, const std::array<SideKind, 4>& kinds)
{
    groundSlab(b, ASPHALT);
    bool any = false;
    for (int i = 0; i < 4; i++)
        if (kinds[i] == SideKind::Road)
        {
            b.SideBox(sides()[i], {-0.05f, SLAB_TOP, -1}, {0.05f, -0.78f, 0}, MARKING);
            any = true;
        }
    if (any)
        b.Box({-0.05f, SLAB_TOP, -0.05f}, {0.05f, -0.78f, 0.05f}, MARKING);
}

void tree(Block& b, float x, float z)
{
    b.Box({x - 0.06f, SLAB_TOP, z - 0.06f}, {x + 0.06f, 0.0f, z + 0.06f}, TRUNK);
    b.Box({x - 0.35f, 0.0f, z - 0.35f}, {x + 0.35f, 0.7f, z + 0.35f}, LEAVES);
}

FaceFlags walk()
{
    return {true, false, false, {}};
}

std::array<FaceFlags, 6> allWalkable()
{
    std::array<FaceFlags, 6> faces{};
    for (int d : sides())
        faces[d] = walk();
    return faces;
}

// Face flags of a room storey from its side kinds.
std::array<FaceFlags, 6> roomFlags(const std::array<SideKind, 4>& kinds)
{
    std::array<FaceFlags, 6> faces{};
    for (int i = 0; i < 4; i++)
    {
        FaceFlags& f = faces[sides()[i]];
        switch (kinds[i])
        {
        case SideKind::Open:
            f.Walkable = true;
            break;
        case SideKind::Door:
            f = {true, true, true, {}};
            break;
        case SideKind::Entrance:
            f = {true, true, true, {}};
            break;
        case SideKind::Window:
        case SideKind::ShopFront:
            f.IsOcclusionPortal = true;
            break;
        default:
            break;
        }
    }
    return faces;
}

std::array<FaceFlags, 6> deckFlags(const std::array<SideKind, 4>& kinds)
{
    std::array<FaceFlags, 6> faces{};
    for (int i = 0; i < 4; i++)
        faces[sides()[i]].Walkable = kinds[i] == SideKind::Deck || kinds[i] == SideKind::Roof;
    return faces;
}

using K = SideKind;

std::vector<Prototype> kit()
{
    std::vector<Prototype> p;
    auto add = [&](std::string name, std::string mesh, float probability, bool interior,
                   std::array<FaceFlags, 6> faces, std::function<void(Block&)> build)
    {
        p.push_back({std::move(name), std::move(mesh), probability, true, interior, faces, std::move(build)});
    };
    auto addRoom =
        [&](std::string name, std::string mesh, float probability, std::array<SideKind, 4> kinds, bool ground)
    {
        const int variant = static_cast<int>(p.size());
        add(std::move(name), std::move(mesh), probability, true, roomFlags(kinds),
            [kinds, ground, variant](Block& b) { room(b, kinds, ground, variant); });
    };
    auto addRoof = [&](std::string name, std::string mesh, float probability, std::array<SideKind, 4> kinds,
                       std::function<void(Block&)> extra = {})
    {
        add(std::move(name), std::move(mesh), probability, false, deckFlags(kinds),
            [kinds, extra](Block& b)
            {
                roof(b, kinds);
                if (extra)
                    extra(b);
            });
    };
    auto addWalkway = [&](std::string name, std::string mesh, float probability,
                          std::array<SideKind, 4> kinds, std::function<void(Block&)> extra = {})
    {
        add(std::move(name), std::move(mesh), probability, false, deckFlags(kinds),
            [kinds, extra](Block& b)
            {
                walkway(b, kinds);
                if (extra)
                    extra(b);
            });
    };

    // Collection order decides the connector numbers: the first block's LEFT face (a façade,
    // nothing on the face plane) gets 0, its DOWN face (the closed floor panel) 1, its RIGHT face
    // (an open side) 2. The closed wall between rooms has the closed panel's shape and so gets 1.
    addRoom("Office Corner", "office-corner.obj", 0.8f, {K::Window, K::Window, K::Open, K::Open}, false);
    addRoom("Room Wall", "room-wall.obj", 0.2f, {K::Open, K::Window, K::Closed, K::Open}, false);
    addRoom("Office Edge", "office-edge.obj", 0.3f, {K::Open, K::Window, K::Open, K::Open}, false);
    addRoom("Office Edge Blank", "office-edge-blank.obj", 0.15f, {K::Open, K::Blank, K::Open, K::Open},
            false);
    addRoom("Office Inner", "office-inner.obj", 0.05f, {K::Open, K::Open, K::Open, K::Open}, false);
    addRoom("Office End", "office-end.obj", 0.5f, {K::Window, K::Window, K::Window, K::Open}, false);
    addRoom("Office Corridor", "office-corridor.obj", 0.2f, {K::Window, K::Open, K::Window, K::Open}, false);
    addRoom("Room Corner", "room-corner.obj", 0.5f, {K::Window, K::Window, K::Closed, K::Open}, false);
    addRoom("Room Door", "room-door.obj", 0.2f, {K::Open, K::Window, K::Door, K::Open}, false);
    addRoom("Room Corner Door", "room-corner-door.obj", 0.3f, {K::Window, K::Blank, K::Door, K::Open}, false);
    addRoom("Room Inner Wall", "room-inner-wall.obj", 0.05f, {K::Open, K::Open, K::Closed, K::Closed}, false);
    addRoom("Room Cell", "room-cell.obj", 0.2f, {K::Closed, K::Window, K::Closed, K::Door}, false);
    addRoom("Tower Room", "tower-room.obj", 0.3f, {K::Window, K::Window, K::Window, K::Window}, false);

    addRoom("Shop Corner", "shop-corner.obj", 0.6f, {K::ShopFront, K::ShopFront, K::Open, K::Open}, true);
    addRoom("Shop Front", "shop-front.obj", 0.15f, {K::Open, K::ShopFront, K::Open, K::Open}, true);
    addRoom("Entrance", "entrance.obj", 0.15f, {K::Open, K::Entrance, K::Open, K::Open}, true);
    addRoom("Lobby Corner", "lobby-corner.obj", 0.4f, {K::Entrance, K::Blank, K::Open, K::Open}, true);
    addRoom("Hall", "hall.obj", 0.03f, {K::Open, K::Open, K::Open, K::Open}, true);
    addRoom("Shop End", "shop-end.obj", 0.4f, {K::ShopFront, K::Entrance, K::ShopFront, K::Open}, true);
    addRoom("Kiosk", "kiosk.obj", 0.2f, {K::ShopFront, K::Entrance, K::ShopFront, K::Blank}, true);

    addRoof("Roof", "roof.obj", 0.6f, {K::Roof, K::Roof, K::Roof, K::Roof});
    addRoof("Roof Edge", "roof-edge.obj", 1.0f, {K::Roof, K::Edge, K::Roof, K::Roof});
    addRoof("Roof Corner", "roof-corner.obj", 1.0f, {K::Edge, K::Edge, K::Roof, K::Roof});
    addRoof("Roof End", "roof-end.obj", 0.4f, {K::Edge, K::Edge, K::Edge, K::Roof});
    addRoof("Roof Corridor", "roof-corridor.obj", 0.3f, {K::Edge, K::Roof, K::Edge, K::Roof});
    addRoof("Roof Single", "roof-single.obj", 0.3f, {K::Edge, K::Edge, K::Edge, K::Edge});
    addRoof("Roof Tank", "roof-tank.obj", 0.2f, {K::Roof, K::Roof, K::Roof, K::Roof},
            [](Block& b)
            {
                for (float x : {-0.4f, 0.4f})
                    for (float z : {-0.4f, 0.4f})
                        b.Box({x - 0.04f, SLAB_TOP, z - 0.04f}, {x + 0.04f, -0.2f, z + 0.04f}, METAL);
                b.Box({-0.5f, -0.2f, -0.5f}, {0.5f, 0.5f, 0.5f}, TRUNK);
            });
    addRoof("Roof Skylight", "roof-skylight.obj", 0.3f, {K::Roof, K::Roof, K::Roof, K::Roof},
            [](Block& b)
            {
                b.Box({-0.5f, SLAB_TOP, -0.5f}, {0.5f, -0.6f, 0.5f}, METAL);
                b.Box({-0.45f, -0.6f, -0.45f}, {0.45f, -0.55f, 0.45f}, GLASS);
            });
    addRoof("Roof Garden", "roof-garden.obj", 0.3f, {K::Roof, K::Edge, K::Roof, K::Roof},
            [](Block& b)
            {
                b.Box({-0.7f, SLAB_TOP, -0.7f}, {0.7f, -0.7f, 0.7f}, GRASS);
                tree(b, 0.2f, 0.1f);
            });
    addRoof("Roof Antenna", "roof-antenna.obj", 0.2f, {K::Edge, K::Edge, K::Roof, K::Roof},
            [](Block& b)
            {
                b.Box({-0.05f, SLAB_TOP, -0.05f}, {0.05f, 0.9f, 0.05f}, METAL);
                b.Box({-0.3f, 0.5f, -0.03f}, {0.3f, 0.56f, 0.03f}, METAL);
            });
    addRoof("Roof Walkway", "roof-walkway.obj", 0.3f, {K::Roof, K::Deck, K::Roof, K::Roof});

    addWalkway("Walkway", "walkway.obj", 0.6f, {K::Plain, K::Deck, K::Plain, K::Deck});
    addWalkway("Walkway Corner", "walkway-corner.obj", 0.3f, {K::Plain, K::Deck, K::Deck, K::Plain});
    addWalkway("Walkway Junction", "walkway-junction.obj", 0.15f, {K::Deck, K::Deck, K::Deck, K::Plain});
    addWalkway("Walkway End", "walkway-end.obj", 0.3f, {K::Plain, K::Deck, K::Plain, K::Plain},
               [](Block& b)
               {
                   b.Box({-0.1f, SLAB_TOP, 0.2f}, {0.1f, -0.1f, 0.4f}, METAL);
                   b.Box({-0.2f, -0.1f, 0.2f}, {0.2f, 0.0f, 0.4f}, LAMP);
               });
    addWalkway("Bridge", "bridge.obj", 0.4f, {K::Plain, K::Deck, K::Plain, K::Deck},
               [](Block& b)
               {
                   for (float x : {-0.58f, 0.58f})
                       b.Box({x - 0.03f, -0.3f, -0.6f}, {x + 0.03f, -0.1f, 0.6f}, METAL);
               });
    // Walkways standing on a pillar or an arch reach down to it.
    addWalkway("Walkway On Pillar", "walkway-pillar.obj", 0.3f, {K::Plain, K::Deck, K::Plain, K::Deck},
               [](Block& b) {
                   b.Box({-0.15f, -1, -0.15f}, {0.15f, DECK_LOW, 0.15f}, STONE);
               });
    addWalkway("Walkway On Arch", "walkway-arch.obj", 0.3f, {K::Plain, K::Deck, K::Plain, K::Deck},
               [](Block& b) {
                   b.Box({-0.3f, -1, -0.9f}, {0.3f, DECK_LOW, 0.9f}, STONE);
               });
    add("Stairs Top", "stairs-top.obj", 0.3f, false, deckFlags({K::Plain, K::Plain, K::Plain, K::Deck}),
        [](Block& b)
        {
            b.Box({-DECK_HALF, -1, 0.7f}, {DECK_HALF, SLAB_TOP, 0.9f}, STEP);
            b.Box({-DECK_HALF, DECK_LOW, 0.9f}, {DECK_HALF, SLAB_TOP, 1}, DECK);
            for (float x : {-0.58f, 0.58f})
                b.Box({x - 0.02f, SLAB_TOP, 0.7f}, {x + 0.02f, -0.3f, 0.95f}, RAIL);
        });
    add("Pillar", "pillar.obj", 0.3f, false, {},
        [](Block& b) {
            b.Box({-0.15f, -1, -0.15f}, {0.15f, 1, 0.15f}, STONE);
        });

    // The bottom layer.
    add("Street", "street.obj", 3.0f, false, allWalkable(), [](Block& b) { street(b, {}); });
    add("Road", "road.obj", 3.0f, false, allWalkable(),
        [](Block& b) {
            street(b, {K::Road, K::Plain, K::Road, K::Plain});
        });
    add("Road Corner", "road-corner.obj", 1.5f, false, allWalkable(),
        [](Block& b) {
            street(b, {K::Road, K::Plain, K::Plain, K::Road});
        });
    add("Road Junction", "road-junction.obj", 0.8f, false, allWalkable(),
        [](Block& b) {
            street(b, {K::Road, K::Plain, K::Road, K::Road});
        });
    add("Road Crossing", "road-crossing.obj", 0.6f, false, allWalkable(),
        [](Block& b) {
            street(b, {K::Road, K::Road, K::Road, K::Road});
        });
    add("Road End", "road-end.obj", 0.4f, false, allWalkable(),
        [](Block& b)
        {
            street(b, {K::Road, K::Plain, K::Plain, K::Plain});
            b.Box({0.3f, SLAB_TOP, -0.3f}, {0.5f, -0.6f, 0.3f}, MARKING);
        });
    add("Zebra Crossing", "zebra.obj", 0.6f, false, allWalkable(),
        [](Block& b)
        {
            street(b, {});
            for (float x : {-0.6f, -0.2f, 0.2f, 0.6f})
                b.Box({x - 0.1f, SLAB_TOP, -0.7f}, {x + 0.1f, -0.78f, 0.7f}, MARKING);
        });
    add("Pavement", "pavement.obj", 3.0f, false, allWalkable(),
        [](Block& b)
        {
            groundSlab(b, PAVING);
            b.Box({-0.9f, SLAB_TOP, -0.9f}, {0.9f, -0.72f, 0.9f}, PAVING);
        });
    add("Street Lamp", "street-lamp.obj", 1.0f, false, allWalkable(),
        [](Block& b)
        {
            groundSlab(b, PAVING);
            b.Box({-0.05f, SLAB_TOP, -0.05f}, {0.05f, 0.7f, 0.05f}, METAL);
            b.Box({-0.15f, 0.7f, -0.15f}, {0.15f, 0.8f, 0.15f}, LAMP);
        });
    add("Plaza", "plaza.obj", 2.0f, false, allWalkable(),
        [](Block& b)
        {
            groundSlab(b, PLAZA);
            b.Box({-0.5f, SLAB_TOP, -0.5f}, {0.5f, -0.75f, 0.5f}, PAVING);
        });
    add("Fountain", "fountain.obj", 0.5f, false, allWalkable(),
        [](Block& b)
        {
            groundSlab(b, PLAZA);
            b.Box({-0.7f, SLAB_TOP, -0.7f}, {0.7f, -0.55f, 0.7f}, STONE);
            b.Box({-0.6f, -0.55f, -0.6f}, {0.6f, -0.6f + 0.1f, 0.6f}, WATER);
            b.Box({-0.08f, -0.5f, -0.08f}, {0.08f, 0.1f, 0.08f}, STONE);
        });
    add("Park", "park.obj", 1.5f, false, allWalkable(),
        [](Block& b)
        {
            groundSlab(b, GRASS);
            tree(b, -0.4f, -0.3f);
            tree(b, 0.45f, 0.4f);
        });
    add("Ground Pillar", "ground-pillar.obj", 0.5f, false, allWalkable(),
        [](Block& b)
        {
            groundSlab(b, PAVING);
            b.Box({-0.15f, SLAB_TOP, -0.15f}, {0.15f, 1, 0.15f}, STONE);
        });
    add("Arch", "arch.obj", 0.5f, false, allWalkable(),
        [](Block& b)
        {
            groundSlab(b, PLAZA);
            b.Box({-0.3f, SLAB_TOP, -0.9f}, {0.3f, 0.6f, -0.6f}, STONE);
            b.Box({-0.3f, SLAB_TOP, 0.6f}, {0.3f, 0.6f, 0.9f}, STONE);
            b.Box({-0.3f, 0.6f, -0.9f}, {0.3f, 1, 0.9f}, STONE);
        });
    {
        std::array<FaceFlags, 6> stairs = allWalkable();
        stairs[BACK].EnforceWalkableNeighbor = true;
        add("Stairs", "stairs.obj", 0.6f, false, stairs,
            [](Block& b)
            {
                groundSlab(b, PAVING);
                // Nine steps from the back (street level) up to the front, the last one reaching the
                // layer above.
                for (int i = 0; i < 9; i++)
                {
                    float z0 = -0.9f + 0.2f * static_cast<float>(i);
                    float top = i == 8 ? 1.0f : SLAB_TOP + 0.2f * static_cast<float>(i + 1);
                    b.Box({-DECK_HALF, SLAB_TOP, z0}, {DECK_HALF, top, z0 + 0.2f}, STEP);
                }
            });
    }

    // Walkways that stand on nothing reach from support to support: their decks never meet another
    // such deck, so no span hangs longer than one block between pillars, arches, landings and roofs.
    const std::vector<std::string> hanging = {"Walkway", "Walkway Corner", "Walkway Junction", "Walkway End",
                                              "Bridge"};
    for (Prototype& prototype : p)
        if (std::find(hanging.begin(), hanging.end(), prototype.Name) != hanging.end())
            for (int d : sides())
                if (prototype.Faces[d].Walkable)
                    prototype.Faces[d].ExcludedNeighbours = hanging;

    p.push_back({"Air", "", 40.0f, false, false, allWalkable(), {}});
    p.back().Faces[1].Walkable = p.back().Faces[4].Walkable = true;
    // Solid rock and the bedrock below it: they let the bottom layer be reached from below, and
    // the bottom boundary constraint keeps them out of the city.
    add("Solid", "solid.obj", 0.05f, false, {},
        [](Block& b) {
            b.Box({-1, -1, -1}, {1, 1, 1}, ROCK, CAP_ALL & ~CAP_DOWN);
        });
    add("Bedrock", "bedrock.obj", 0.05f, false, {},
        [](Block& b) {
            b.Box({-1, -1, -1}, {1, 1, 1}, ROCK, CAP_SIDES);
        });
    return p;
}

const char* FACE_NAMES[6] = {"Left", "Down", "Back", "Right", "Up", "Forward"};
int run(int argc, char** argv)
{
    CLI::App app{"Writes the city's block kit: an OBJ mesh per block type and the prototype collection file "
                 "(collection.json) that the catalogue builder reads."};
    std::string out = "assets/blocks";
    app.add_option("--out", out, "Folder to write the meshes and collection.json to (default assets/blocks)");
    CLI11_PARSE(app, argc, argv);

    try
    {
        std::filesystem::create_directories(out);
        Json prototypes = Json::array();
        for (const Prototype& prototype : kit())
        {
            if (!prototype.Mesh.empty())
            {
                Block block;
                prototype.Build(block);
                MeshFile::SaveObj(block.Mesh(), (std::filesystem::path(out) / prototype.Mesh).string());
            }
            Json faces = Json::object();
            for (int d = 0; d < 6; d++)
            {
                const FaceFlags& f = prototype.Faces[d];
                faces[FACE_NAMES[d]] = {{"Walkable", f.Walkable},
                                        {"IsOcclusionPortal", f.IsOcclusionPortal},
                                        {"EnforceWalkableNeighbor", f.EnforceWalkableNeighbor},
                                        {"ExcludedNeighbours", f.ExcludedNeighbours}};
            }
            prototypes.push_back({{"Name", prototype.Name},
                                  {"Mesh", prototype.Mesh},
                                  {"Probability", prototype.Probability},
                                  {"Spawn", prototype.Spawn},
                                  {"IsInterior", prototype.IsInterior},
                                  {"Faces", faces}});
        }
        Json collection = {
            {"FormatVersion", 1},
            {"ClosedWall", {{"Prototype", "Room Wall"}, {"Face", "Right"}}},
            {"BoundaryConstraints",
             Json::array(
                 {{{"RelativeY", 0}, {"Direction", "Down"}, {"Mode", "Enforce"}, {"Face", "Street.Down"}},
                  {{"RelativeY", -1}, {"Direction", "Up"}, {"Mode", "Enforce"}, {"Face", "Air.Up"}}})},
            {"Prototypes", prototypes}};
        WriteFileAtomically(std::filesystem::path(out) / "collection.json", collection.dump(2) + "\n");
        std::printf("block-kit: wrote %zu prototypes to %s\n", prototypes.size(), out.c_str());
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "block-kit: %s\n", error.what());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return StandardOutput::Finish("block-kit", run(argc, argv));
}

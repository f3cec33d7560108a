#pragma once

#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"
#include "engine/render/Image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AbstractMap;
class Module;
class ModuleData;
struct RenderSettings;
class SceneObject;

// Draws a generated region headless: every placed block whose prototype is spawned becomes an
// object at its slot's world position, turned by its module's rotation, with the block's mesh (or
// a tinted cube for a block without one) and its building's palette. The picture shows the region
// from the air, from a roof and from the street, side by side. Main thread.
class CityPictures
{
public:
    // One block of the region.
    struct Block
    {
        const Module* Placed = nullptr;
        Vec3i Position;
    };
    // Where a view looks from and to, and how far along it shadows reach (0: as configured).
    struct View
    {
        Vec3 From;
        Vec3 To;
        float ShadowDistance = 0.0f;
    };

    // The collapsed slots from lo to hi (inclusive) of map.
    static std::vector<Block> Collect(AbstractMap& map, Vec3i lo, Vec3i hi);
    // The region as a scene; paletteSeed chooses the buildings' colour schemes.
    static std::shared_ptr<SceneObject> BuildScene(const std::vector<Block>& blocks, uint64_t paletteSeed);
    // The aerial, roof and street views of the region of blocks from lo to hi.
    static std::array<View, 3> Views(const std::vector<Block>& blocks, Vec3i lo, Vec3i hi);
    // Fog, shadow reach and the ground at street level for a region this wide (in world units).
    static void Configure(RenderSettings& settings, float span);
    // Draws the scene from each view into one picture, views side by side, each viewWidth x height.
    // Throws std::runtime_error for a missing EGL/GLES driver.
    static Image Draw(const SceneObject& city, const std::array<View, 3>& views, float span, int viewWidth,
                      int height);
    // Draws the slots from lo to hi of map and writes the PNG (width x height, three views).
    // Throws std::runtime_error naming the file for an unwritable picture or a missing driver.
    static void Write(AbstractMap& map, Vec3i lo, Vec3i hi, const std::string& path, uint64_t paletteSeed,
                      int width = 1800, int height = 600);
    // Writes the blocks as JSON lines of [x, y, z, "module name"], which ReadLayout reads back,
    // through the atomic writer. Throws std::runtime_error naming the file when it cannot be written.
    static void WriteLayout(const std::vector<Block>& blocks, const std::string& path);
    // Reads a layout file against the catalogue's modules. Throws std::runtime_error naming the
    // file, the line and the fault (unreadable, malformed, unknown module).
    static std::vector<Block> ReadLayout(const ModuleData& catalogue, const std::string& path);
};

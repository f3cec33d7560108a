#pragma once

#include "engine/math/Vec3i.h"

#include <string>

class AbstractMap;

// Draws a generated region headless: every collapsed slot whose block is spawned becomes an
// object at the slot's world position, turned by its module's rotation, with the block's mesh
// (or a tinted cube for a block without one). The picture shows an aerial view on the left and
// a street-level view on the right. Main thread.
class CityPictures
{
public:
    // Renders the slots from lo to hi (inclusive) of map and writes a width x height PNG, with
    // the meshes the templates hold (ModuleData::LoadMeshes reads them). Throws
    // std::runtime_error naming the file for an unwritable picture or a missing EGL/GLES driver.
    static void Write(AbstractMap& map, Vec3i lo, Vec3i hi, const std::string& path, int width = 1600,
                      int height = 600);
};

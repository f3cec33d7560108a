#pragma once

#include "engine/mesh/TriangleMesh.h"

#include <string>
#include <string_view>

// Reads the text of an OBJ file: "v x y z" and "v x y z r g b" vertices and "f" faces (corners as
// "i", "i/t", "i//n" or "i/t/n", negative indices counting back from the last vertex), polygons
// split into triangle fans, all objects and groups concatenated. Colours are kept only when every
// vertex has them. Other statements (normals, texture coordinates, groups, materials) are skipped.
// Every number is checked: coordinates must be finite floats, indices must name a vertex. Throws
// std::runtime_error "Mesh file <label>: line N: <fault>". Any thread.
class ObjParser
{
public:
    static TriangleMesh Parse(std::string_view text, const std::string& label);
};

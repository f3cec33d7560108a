#pragma once

#include "engine/mesh/TriangleMesh.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Reads the text of an OBJ file: "v x y z" and "v x y z r g b" vertices and "f" faces (corners as
// "i", "i/t", "i//n" or "i/t/n", negative indices counting back from the last vertex), polygons
// split into triangle fans, all objects and groups concatenated. Colours are kept only when every
// vertex has them. Faces after "usemtl NAME" of a see-through material (opacity below 1) give their
// corners that opacity as colour alpha (white colours are made when the file has none). Other
// statements (normals, texture coordinates, groups) are skipped.
// Every number is checked: coordinates must be finite floats, indices must name a vertex. Throws
// std::runtime_error "Mesh file <label>: line N: <fault>". Any thread.
class ObjParser
{
public:
    // Material names with their opacity, as a material library gives them.
    using Opacities = std::map<std::string, float, std::less<>>;

    static TriangleMesh Parse(std::string_view text, const std::string& label,
                              const Opacities& opacities = {});
    // The material library files the OBJ text names ("mtllib"), in order.
    static std::vector<std::string> MaterialLibraries(std::string_view text);
    // The opacity of each material of a material library's text: its "d" (dissolve), else 1 - "Tr",
    // else 1; values are clamped to 0..1. Throws std::runtime_error like Parse for a number that is
    // not one.
    static Opacities ParseOpacities(std::string_view text, const std::string& label);
};

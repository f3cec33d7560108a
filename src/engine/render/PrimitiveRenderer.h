#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <string>

// Scene data for simple visible shapes: when it starts, it gives its object a RenderHandle that
// draws a box or a flat square of Size in Color (its own material). Level geometry, crates and
// markers use it until they get meshes of their own. Main thread only.
class PrimitiveRenderer : public ComponentOf<PrimitiveRenderer>
{
public:
    // "Box" or "Quad" (a horizontal square of side Size.x); anything else draws nothing and logs
    // an error naming the object.
    std::string Shape = "Box";
    // Box size along x, y and z.
    Vec3 Size{1, 1, 1};
    // Colour of the shape ("_Color" of its material).
    Color Colour = Color::White();
    // Only casts shadows, is not drawn itself.
    bool ShadowsOnly = false;

    void Start() override;
    static void DeclareFields(FieldList<PrimitiveRenderer>& fields);
    // Registers the drawing components for scene files ("PrimitiveRenderer").
    static void RegisterComponents();
};

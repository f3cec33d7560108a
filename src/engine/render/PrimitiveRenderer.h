#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <string>

class Material;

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
    // A generated texture for "_MainTex": "" (none), "Stripes" or "Checker", in Color and
    // PatternColor; anything else logs an error naming the object and draws untextured.
    std::string Pattern;
    // The pattern's second colour.
    Color PatternColor = Color::White();
    // Pattern repeats per world unit.
    Vec2 PatternScale{0.5f, 0.5f};
    // When set, every renderer of the running scene that names the same material shares one
    // (the first one's colour and pattern), so a change to it shows on all of them.
    std::string SharedMaterial;

    void Start() override;
    static void DeclareFields(FieldList<PrimitiveRenderer>& fields);
    // Registers the drawing components for scene files ("PrimitiveRenderer", "SceneLighting").
    static void RegisterComponents();

private:
    // Gives material this renderer's colour and pattern.
    void paint(Material& material) const;
};

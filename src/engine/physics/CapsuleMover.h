#pragma once

#include "engine/physics/Collider.h"
#include "engine/physics/RaycastHit.h"

// A character's collision capsule, upright, centred on its object's position (plus Center). Move
// displaces the object by a requested amount, sliding along what it meets and climbing steps up
// to StepOffset high; it never passes through colliders, however fast. Triggers see it like any
// collider; dynamic bodies are pushed by it. Main thread only.
class CapsuleMover : public ComponentOf<CapsuleMover, Collider>
{
public:
    // Radius in world units (scaled by the object's scale).
    float Radius = 0.5f;
    // Total height, caps included.
    float Height = 2.0f;
    // Highest step climbed while moving sideways.
    float StepOffset = 0.3f;
    // Steepest walkable slope in degrees: steeper surfaces are not stood or stepped on.
    float SlopeLimit = 45.0f;
    // Gap kept between the capsule and what it touches.
    float SkinWidth = 0.01f;

    // Moves by displacement (world units). Returns whether the capsule touched anything.
    // Without a running physics world the object is moved as asked.
    bool Move(Vec3 displacement);
    // Whether the last Move ended standing on a walkable surface.
    bool IsGrounded() const { return grounded; }
    // How deep the capsule where it stands now overlaps solid colliders (0 when clear, and
    // without a running physics world).
    float OverlapDepth() const;

    std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const override;
    bool CanJoinBody() const override { return false; }
    bool IsMover() const override { return true; }

    static void DeclareFields(FieldList<CapsuleMover>& fields);

private:
    // The capsule's sweep from a centre position towards another; returns the reachable centre
    // (a skin away from the first hit) and fills hit when something was met.
    Vec3 sweep(Vec3 from, Vec3 to, RaycastHit* hit, bool& touched) const;
    Vec3 slide(Vec3 from, Vec3 delta, bool stopAtFirstHit, RaycastHit* lastHit, bool& touched) const;
    Vec3 recover(Vec3 position) const;
    void place(Vec3 centre);

    bool grounded = false;
};

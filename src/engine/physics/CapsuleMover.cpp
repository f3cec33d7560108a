#include "engine/physics/CapsuleMover.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>
#include <cmath>
#include <numbers>

namespace
{
constexpr int SLIDE_ITERATIONS = 4;
constexpr int RECOVERY_ITERATIONS = 4;
constexpr float TINY = 1e-6f;
// What is left of a slide below this (a tenth of a millimetre) is not worth another sweep.
constexpr float SLIDE_REST = 1e-4f;
} // namespace

std::unique_ptr<btCollisionShape> CapsuleMover::CreateShape(Vec3 scale) const
{
    float radius = std::fabs(Radius) * std::max(std::fabs(scale.x), std::fabs(scale.z));
    float height = std::fabs(Height) * std::fabs(scale.y);
    return std::make_unique<btCapsuleShape>(radius, std::max(0.0f, height - 2.0f * radius));
}

Vec3 CapsuleMover::sweep(Vec3 from, Vec3 to, RaycastHit* hit, bool& touched) const
{
    RaycastHit local;
    RaycastHit& h = hit ? *hit : local;
    h = {};
    float length = (to - from).Length();
    if (length < TINY)
        return from;
    const auto* shape = static_cast<const btConvexShape*>(StandaloneObject()->getCollisionShape());
    if (!World()->Sweep(*shape, from, to, StandaloneObject(), h))
        return to;
    touched = true;
    // Stop a skin short of the contact, never behind the start.
    float travel = std::max(0.0f, h.Distance - SkinWidth);
    return from + (to - from) * (travel / length);
}

Vec3 CapsuleMover::slide(Vec3 from, Vec3 delta, bool stopAtFirstHit, RaycastHit* lastHit, bool& touched) const
{
    Vec3 position = from;
    for (int i = 0; i < SLIDE_ITERATIONS && delta.Length() > (i == 0 ? TINY : SLIDE_REST); i++)
    {
        RaycastHit hit;
        Vec3 reached = sweep(position, position + delta, &hit, touched);
        if (!hit.HitCollider)
            return reached;
        if (lastHit)
            *lastHit = hit;
        Vec3 done = reached - position;
        position = reached;
        if (stopAtFirstHit)
            break;
        // Keep what is left of the move, without the part going into the surface.
        Vec3 rest = delta - done;
        delta = rest - hit.Normal * Vec3::Dot(rest, hit.Normal);
    }
    return position;
}

Vec3 CapsuleMover::recover(Vec3 position) const
{
    for (int i = 0; i < RECOVERY_ITERATIONS; i++)
    {
        Vec3 push = World()->Penetration(*StandaloneObject(), position);
        if (push.Length() < TINY)
            break;
        position += push * 1.01f;
    }
    return position;
}

float CapsuleMover::OverlapDepth() const
{
    PhysicsWorld* physics = World();
    if (!physics || !StandaloneObject())
        return 0.0f;
    physics->Sync();
    return physics->Penetration(*StandaloneObject(), Object()->WorldPosition() + Center).Length();
}

void CapsuleMover::place(Vec3 centre)
{
    Object()->SetWorldPosition(centre - Center);
    World()->Place(*this);
}

bool CapsuleMover::Move(Vec3 displacement)
{
    SceneObject* o = Object();
    PhysicsWorld* physics = World();
    if (physics)
        physics->Sync();
    if (!physics || !StandaloneObject())
    {
        o->SetWorldPosition(o->WorldPosition() + displacement);
        return false;
    }
    bool touched = false;
    Vec3 position = recover(o->WorldPosition() + Center);
    float walkable = std::cos(SlopeLimit * std::numbers::pi_v<float> / 180.0f);
    Vec3 horizontal{displacement.x, 0.0f, displacement.z};
    if (horizontal.Length() > TINY)
    {
        bool blocked = false;
        Vec3 flat = slide(position, horizontal, false, nullptr, blocked);
        touched = blocked;
        Vec3 chosen = flat;
        Vec3 gainFlat = flat - position;
        float flatDistance = Vec3{gainFlat.x, 0, gainFlat.z}.Length();
        // A step is taken only when it gets further than the plain move; one that met nothing, or
        // only grazed a wall, already went (almost) all the way, and the sweeps of a step would
        // be wasted.
        if (StepOffset > 0.0f && blocked && flatDistance + 1e-4f < horizontal.Length())
        {
            // Climb first, move across, then come down on whatever lies below: a step no higher
            // than StepOffset is walked onto instead of blocking.
            bool ignore = false;
            Vec3 raised = sweep(position, position + Vec3{0, StepOffset, 0}, nullptr, ignore);
            float climbed = raised.y - position.y;
            Vec3 across = slide(raised, horizontal, false, nullptr, ignore);
            Vec3 gainStepped = across - raised;
            float steppedDistance = Vec3{gainStepped.x, 0, gainStepped.z}.Length();
            // Against a wall taller than a step the raised move gets no further either; then the
            // way down is not worth its sweep.
            if (steppedDistance > flatDistance + 1e-4f)
            {
                RaycastHit below;
                Vec3 lowered = sweep(across, across - Vec3{0, climbed, 0}, &below, ignore);
                // A capsule coming down on a step's edge touches it with a steep normal although
                // it stands on it; an edge no higher than StepOffset above the feet counts as a
                // step.
                float feet = position.y - std::fabs(Height) * 0.5f * std::fabs(o->WorldScale().y);
                if (!below.HitCollider || below.Normal.y >= walkable || below.Point.y <= feet + StepOffset)
                {
                    chosen = lowered;
                    touched = touched || below.HitCollider;
                }
            }
        }
        position = chosen;
    }
    grounded = false;
    if (std::fabs(displacement.y) > TINY)
    {
        RaycastHit hit;
        position = slide(position, {0, displacement.y, 0}, true, &hit, touched);
        grounded = displacement.y < 0.0f && hit.HitCollider && hit.Normal.y >= walkable;
    }
    place(position);
    return touched;
}

void CapsuleMover::DeclareFields(FieldList<CapsuleMover>& fields)
{
    DeclareColliderFields(fields);
    fields.Add("Radius", &CapsuleMover::Radius, FieldRule::NonNegative, FieldRule::NON_NEGATIVE)
        .Add("Height", &CapsuleMover::Height, FieldRule::NonNegative, FieldRule::NON_NEGATIVE)
        .Add("StepOffset", &CapsuleMover::StepOffset)
        .Add("SlopeLimit", &CapsuleMover::SlopeLimit)
        .Add("SkinWidth", &CapsuleMover::SkinWidth);
}

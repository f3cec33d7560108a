/*
 * Derives one-shot sound events from how a physics body's velocity changes between frames. The
 * landing test compares this frame's vertical speed with the last one's, while hops and steps also
 * need the body to count as on the floor.
 */
#include "player/Footsteps.h"

#include "engine/audio/Sound.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/SceneObject.h"
#include "player/AddPlayerControlledVelocity.h"
#include "player/MoveOneButton.h"

#include <algorithm>
#include <cmath>

namespace
{
// A body whose vertical speed stays below this rests on the floor.
constexpr float ON_FLOOR_SPEED = 0.6f;
// A fall at least this fast ends with a landing.
constexpr float LANDING_SPEED = 3.0f;

template <class Push> bool hopped(const SceneObject& object)
{
    for (Push* push : object.GetComponents<Push>())
        if (push->IsLive() && push->v3Force.y > 0.0f && Input::GetKeyDown(push->keyPositive))
            return true;
    return false;
}
} // namespace

void Footsteps::Update()
{
    const PhysicsBody* body = Object()->GetComponent<PhysicsBody>();
    if (!body)
        return;
    const Vec3 velocity = body->Velocity();
    const bool onFloor = std::abs(velocity.y) < ON_FLOOR_SPEED;
    // The fall speed comes from the previous frame, as contact has already stopped the body: 4
    // units per second passes 0.5, and 8 or more passes 1.
    if (onFloor && lastVertical < -LANDING_SPEED)
        Sound::Fire(*Object(), "land", std::min(1.0f, -lastVertical / 8.0f));
    lastVertical = velocity.y;
    if (onFloor && (hopped<AddPlayerControlledVelocity>(*Object()) || hopped<MoveOneButton>(*Object())))
        Sound::Fire(*Object(), "hop");
    const float speed = Vec3{velocity.x, 0.0f, velocity.z}.Length();
    if (!onFloor || speed < 0.3f)
        return;
    // Adds distance, not time, so faster movement brings steps sooner; pausing or leaving the
    // floor keeps the part stride.
    sinceStep += speed * Time::DeltaTime();
    if (sinceStep >= Stride)
    {
        sinceStep = 0.0f;
        Sound::Fire(*Object(), speed > RunSpeed ? "step-run" : "step-walk");
    }
}

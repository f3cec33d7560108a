#include "player/FirstPersonController.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/scene/CameraHandle.h"
#include "player/FlightController.h"
#include "player/PlayerSounds.h"

#include <algorithm>

void FirstPersonController::Start()
{
    findParts();
    Input::SetCursorVisible(false);
    Input::SetCursorLocked(true);
}

bool FirstPersonController::findParts()
{
    SceneObject* o = Object();
    if (!capsule)
        capsule = o->GetComponent<CapsuleMover>();
    if (!cameraObject)
        if (auto* camera = o->GetComponentInChildren<CameraHandle>())
            cameraObject = camera->Object();
    if (capsule && cameraObject)
        return true;
    if (!warned)
    {
        warned = true;
        Log::Warning("FirstPersonController on '" + o->GetPath() + "' needs " +
                     (capsule ? "a camera on its object or below it" : "a CapsuleMover on its object") +
                     "; the player does not walk.");
    }
    return false;
}

bool FirstPersonController::onGround() const
{
    const CapsuleMover& c = *capsule.Get();
    Vec3 centre = Object()->WorldPosition() + c.Center;
    float reach = c.Height * 0.5f - c.Radius + GROUND_MARGIN;
    RaycastHit hit;
    // The cast starts inside the player's own capsule: without ignoring the player's colliders
    // it would always report ground.
    return Physics::SphereCast(centre, c.Radius, {0, -1, 0}, reach, hit, Object());
}

void FirstPersonController::Update()
{
    if (!findParts())
        return;
    SceneObject* body = Object();
    CapsuleMover* mover = capsule.Get();
    float dt = Time::DeltaTime();

    bool grounded = onGround();
    float run = Input::GetAxis("Run");
    float startHeight = body->WorldPosition().y;
    const Vec3 before = body->WorldPosition();
    bool jumped = false;

    Quat rotation = body->WorldRotation();
    Vec3 move = rotation * Vec3{0, 0, 1} * Input::GetAxis("Move Y") +
                rotation * Vec3{1, 0, 0} * Input::GetAxis("Move X");
    // Diagonal input is no faster than straight input; partial deflection stays partial.
    if (move.Length() > 1.0f)
        move = move.Normalized();
    mover->Move(move * ((1.0f + 2.0f * run) * dt * MovementSpeed));
    // Walking sideways never lowers the body; only gravity below does.
    if (Vec3 p = body->WorldPosition(); p.y < startHeight)
        body->SetWorldPosition({p.x, startHeight, p.z});

    body->SetWorldRotation(Quat::AngleAxis(Input::GetAxis("Look X") * dt * LookSensitivity, {0, 1, 0}) *
                           body->WorldRotation());
    cameraTilt = std::clamp(cameraTilt - Input::GetAxis("Look Y") * LookSensitivity * dt, MIN_TILT, MAX_TILT);
    cameraObject->SetLocalRotation(Quat::AngleAxis(cameraTilt, {1, 0, 0}));

    // Right after a jump the ground is still within the test's margin: a body on its way up has
    // not landed, or the grace time would start again and allow a second jump in the air.
    if (grounded && verticalSpeed <= 0.0f)
    {
        timeInAir = 0.0f;
        if (verticalSpeed < 0.0f)
            verticalSpeed = 0.0f;
        else
            verticalSpeed += GRAVITY * dt;
    }
    else
    {
        timeInAir += dt;
        verticalSpeed += GRAVITY * dt;
    }

    float jump = Input::GetAxisRaw("Jump");
    if (jump < AXIS_THRESHOLD)
        jumpLocked = false;
    else if (!jumpLocked && timeInAir < JUMP_GRACE_TIME && jump > AXIS_THRESHOLD)
    {
        // Setting the time in air to the grace time forbids a second jump before landing.
        jumpLocked = true;
        verticalSpeed = JumpStrength;
        timeInAir = JUMP_GRACE_TIME;
        jumped = true;
    }
    const bool jetpack = Input::GetAxisRaw("Jetpack") > AXIS_THRESHOLD;
    if (jetpack)
        verticalSpeed = JETPACK_SPEED;

    mover->Move(Vec3{0, 1, 0} * (dt * verticalSpeed));
    const Vec3 walked = body->WorldPosition() - before;
    sounds.Walk(*body, grounded, Vec3{walked.x, 0.0f, walked.z}.Length(), run, jumped, jetpack);

    if (Input::GetKeyDown(FlightController::OnOffKey))
    {
        // Taking off disables this controller; a failed take-off leaves it running.
        if (auto* flight = body->GetComponent<FlightController>())
            flight->SetEnabled(true);
        cameraTilt = SWITCH_TILT;
    }
}

void FirstPersonController::OnDisable()
{
    sounds.Silence();
}

void FirstPersonController::OnDestroy()
{
    // Only a controller that took the cursor gives it back.
    if (HasStarted())
    {
        Input::SetCursorLocked(false);
        Input::SetCursorVisible(true);
    }
}

void FirstPersonController::Enable()
{
    verticalSpeed = 0.0f;
}

void FirstPersonController::DeclareFields(FieldList<FirstPersonController>& fields)
{
    fields.Add("MovementSpeed", &FirstPersonController::MovementSpeed)
        .Add("LookSensitivity", &FirstPersonController::LookSensitivity)
        .Add("JumpStrength", &FirstPersonController::JumpStrength)
        .Operation("Enable", &FirstPersonController::Enable);
}

#include "player/FlightController.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "player/FirstPersonController.h"
#include "world/MapBehaviour.h"

#include <algorithm>

void FlightController::OnEnable()
{
    SceneObject* body = Object();
    firstPersonController = body->GetComponent<FirstPersonController>();
    // Everything a take-off needs is checked before walking is switched off, so that a refused
    // take-off never leaves the player with neither controller running.
    if (!firstPersonController)
        return refuse("needs a FirstPersonController on its object");
    Scene* scene = body->GetScene();
    MapBehaviour* map = scene ? scene->FindObjectOfType<MapBehaviour>() : nullptr;
    if (!map || !map->Initialized())
        return refuse("needs an initialised MapBehaviour in the scene");

    firstPersonController->SetEnabled(false);
    Vec3 p = body->WorldPosition();
    body->SetWorldPosition({p.x, FlightHeight(map->GetMap()->Height), p.z});
    // The camera is expected as the first child; without children the walking controller's
    // camera (which may sit on the body itself) is pitched.
    SceneObject* camera = !body->GetChildren().empty() ? body->GetChildren().front().get()
                                                       : firstPersonController->CameraObject();
    if (camera)
    {
        Vec3 e = camera->WorldRotation().EulerAngles();
        camera->SetWorldRotation(Quat::Euler(TAKE_OFF_PITCH, e.y, e.z));
    }
    flying = true;
    sounds.TakeOff(*body);
}

void FlightController::OnDisable()
{
    if (flying)
        sounds.TouchDown(*Object());
    flying = false;
}

void FlightController::refuse(const std::string& why)
{
    Log::Warning("FlightController on '" + Object()->GetPath() + "' " + why + "; the player keeps walking.");
    if (firstPersonController)
        firstPersonController->SetEnabled(true);
    SetEnabled(false);
}

void FlightController::Update()
{
    SceneObject* body = Object();
    float dt = Time::DeltaTime();
    Vec3 forward = body->WorldRotation() * Vec3{0, 0, 1};
    Vec3 heading{forward.x, 0.0f, forward.z};
    heading = heading.Length() > 1e-6f ? heading.Normalized() : Vec3{};
    body->SetWorldPosition(body->WorldPosition() + heading * (Velocity * dt));

    FirstPersonController* walking = firstPersonController.Get();
    // The rest of this update still runs after landing: the last speed change and turn count.
    if (Input::GetKeyDown(OnOffKey))
    {
        SetEnabled(false);
        if (walking)
            walking->SetEnabled(true);
    }
    Velocity =
        std::clamp(Velocity + Input::GetAxis("Move Y") * dt * ACCELERATION, MIN_VELOCITY, MAX_VELOCITY);
    // Without a walking controller (removed in flight) there is no sensitivity to turn with.
    float sensitivity = walking ? walking->LookSensitivity : 0.0f;
    body->SetWorldRotation(Quat::AngleAxis(Input::GetAxis("Look X") * dt * sensitivity, {0, 1, 0}) *
                           body->WorldRotation());
    if (flying)
        sounds.Fly(*body, Velocity, MAX_VELOCITY);
}

void FlightController::DeclareFields(FieldList<FlightController>& fields)
{
    fields.Add("Velocity", &FlightController::Velocity);
}

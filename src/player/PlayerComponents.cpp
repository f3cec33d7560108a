/*
 * Binds the player component types to text names in the component registry, with one call per
 * type. Each name is a separate string that repeats the class name, so renaming a class leaves its
 * registered name as it was.
 */
#include "player/PlayerComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "player/AccelerateTowards.h"
#include "player/AddConstantVelocity.h"
#include "player/AddPlayerControlledVelocity.h"
#include "player/CameraFollowPLayer_2.h"
#include "player/ControlsHint.h"
#include "player/CopyPosition.h"
#include "player/FirstPersonController.h"
#include "player/FlightController.h"
#include "player/Footsteps.h"
#include "player/MoveOneButton.h"
#include "player/NewBehaviourScript.h"

void RegisterPlayerComponents()
{
    ComponentRegistry::Register<FirstPersonController>("FirstPersonController");
    // The walking and flight controllers find each other by type on their shared object, not
    // through these names.
    ComponentRegistry::Register<FlightController>("FlightController");
    ComponentRegistry::Register<AccelerateTowards>("AccelerateTowards");
    ComponentRegistry::Register<AddConstantVelocity>("AddConstantVelocity");
    ComponentRegistry::Register<AddPlayerControlledVelocity>("AddPlayerControlledVelocity");
    ComponentRegistry::Register<MoveOneButton>("MoveOneButton");
    ComponentRegistry::Register<NewBehaviourScript>("NewBehaviourScript");
    // The capital L is in the class name too, so both spellings agree.
    ComponentRegistry::Register<CameraFollowPLayer_2>("CameraFollowPLayer_2");
    ComponentRegistry::Register<CopyPosition>("CopyPosition");
    ComponentRegistry::Register<ControlsHint>("ControlsHint");
    ComponentRegistry::Register<Footsteps>("Footsteps");
}

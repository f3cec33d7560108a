#include "player/PlayerComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "player/FirstPersonController.h"
#include "player/FlightController.h"

void RegisterPlayerComponents()
{
    ComponentRegistry::Register<FirstPersonController>("FirstPersonController");
    ComponentRegistry::Register<FlightController>("FlightController");
}

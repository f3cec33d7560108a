#include "world/WorldComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "world/MapBehaviour.h"

void RegisterWorldComponents()
{
    ComponentRegistry::Register<MapBehaviour>("MapBehaviour");
}

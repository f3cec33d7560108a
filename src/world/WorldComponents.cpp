/*
 * Registers the world's components under fixed names, which a scene's "type" entries use to ask
 * for them, so a changed string must be changed in the scenes too.
 */
#include "world/WorldComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "world/AreaSelector.h"
#include "world/CameraRig.h"
#include "world/GenerateMapNearPlayer.h"
#include "world/MapBehaviour.h"
#include "world/SlotInspector.h"

void RegisterWorldComponents()
{
    ComponentRegistry::Register<MapBehaviour>("MapBehaviour");
    ComponentRegistry::Register<GenerateMapNearPlayer>("GenerateMapNearPlayer");
    ComponentRegistry::Register<CameraRig>("CameraRig");
    ComponentRegistry::Register<AreaSelector>("AreaSelector");
    ComponentRegistry::Register<SlotInspector>("SlotInspector");
}

/*
 * Ties the engine's own component types to the names they are registered under in the component
 * registry.
 */
#include "engine/EngineComponents.h"

#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"
#include "engine/UIButton.h"
#include "engine/UIText.h"

void RegisterEngineComponents()
{
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<UIText>("UIText");
    ComponentRegistry::Register<UIButton>("UIButton");
}

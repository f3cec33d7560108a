/*
 * Calls each layer's own registration function and then registers the two menus, which belong to
 * the app itself, so a layer's new component goes into that layer's function and not here.
 */
#include "app/GameComponents.h"

#include "app/PauseMenu.h"
#include "app/SettingsMenu.h"
#include "culling/CullingComponents.h"
#include "engine/render/PrimitiveRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "gameplay/GameplayComponents.h"
#include "player/PlayerComponents.h"
#include "world/WorldComponents.h"

void RegisterGameComponents()
{
    PrimitiveRenderer::RegisterComponents();
    RegisterWorldComponents();
    RegisterCullingComponents();
    RegisterPlayerComponents();
    RegisterGameplayComponents();
    ComponentRegistry::Register<PauseMenu>("PauseMenu");
    ComponentRegistry::Register<SettingsMenu>("SettingsMenu");
}

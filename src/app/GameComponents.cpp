/*
 * Hands over to the registration function of each layer in turn; a new layer's component types
 * need their call added here.
 */
#include "app/GameComponents.h"

#include "culling/CullingComponents.h"
#include "engine/render/PrimitiveRenderer.h"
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
}

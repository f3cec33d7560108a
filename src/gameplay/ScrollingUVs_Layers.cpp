/*
 * Advances the offset before looking at the renderer, so a texture hidden for 2 seconds at rate
 * 0.5 returns 1.0 further on.
 */
#include "gameplay/ScrollingUVs_Layers.h"

#include "engine/core/Time.h"
#include "engine/render/RenderHandle.h"
#include "engine/scene/SceneObject.h"

void ScrollingUVs_Layers::LateUpdate()
{
    float dt = Time::DeltaTime();
    uvOffset = {uvOffset.x + uvAnimationRate.x * dt, uvOffset.y + uvAnimationRate.y * dt};
    // Looked up each frame, so a renderer added later is picked up.
    RenderHandle* renderer = Object()->GetComponent<RenderHandle>();
    if (!renderer || !renderer->Enabled())
        return;
    if (const auto& material = renderer->GetSharedMaterial())
        material->SetTextureOffset(textureName, uvOffset);
}

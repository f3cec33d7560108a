#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/FieldList.h"

#include <string>

// Scrolls a texture: after every other per-frame step, adds uvAnimationRate times the frame time
// to uvOffset (always, without wrapping) and, while the own renderer is enabled, sets it as the
// offset of the texture property textureName of the renderer's shared material, so every object
// using that material scrolls with it. Main thread only.
class ScrollingUVs_Layers : public ComponentOf<ScrollingUVs_Layers>
{
public:
    // Texture widths and heights per second.
    Vec2 uvAnimationRate{1, 0};
    // Texture property to offset.
    std::string textureName = "_MainTex";
    // Accumulated offset.
    Vec2 uvOffset;

    void LateUpdate() override;
    static void DeclareFields(FieldList<ScrollingUVs_Layers>& fields)
    {
        fields.Add("uvAnimationRate", &ScrollingUVs_Layers::uvAnimationRate)
            .Add("textureName", &ScrollingUVs_Layers::textureName)
            .Add("uvOffset", &ScrollingUVs_Layers::uvOffset);
    }
};

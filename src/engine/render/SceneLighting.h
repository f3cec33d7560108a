#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec3.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

// Scene data for a scene's light and sky: the first live one in a scene replaces the program's
// lighting for its frames (scenes without one are drawn with the defaults). Main thread only.
class SceneLighting : public ComponentOf<SceneLighting>
{
public:
    // The scene lists its live lights (Scene::FirstLive finds the one that counts).
    using IndexedAs = SceneLighting;
    // Direction the sunlight travels.
    Vec3 SunDirection = RenderSettings{}.SunDirection;
    Color SunColor = RenderSettings{}.SunColor;
    Color SkyAmbient = RenderSettings{}.SkyAmbient;
    Color GroundAmbient = RenderSettings{}.GroundAmbient;
    Color SkyZenith = RenderSettings{}.SkyZenith;
    Color SkyHorizon = RenderSettings{}.SkyHorizon;
    Color SkyGround = RenderSettings{}.SkyGround;
    float FogStart = RenderSettings{}.FogStart;
    float FogEnd = RenderSettings{}.FogEnd;

    // Writes these values into settings, leaving shadows and batching as they are.
    void ApplyTo(RenderSettings& settings) const
    {
        settings.SunDirection = SunDirection;
        settings.SunColor = SunColor;
        settings.SkyAmbient = SkyAmbient;
        settings.GroundAmbient = GroundAmbient;
        settings.SkyZenith = SkyZenith;
        settings.SkyHorizon = SkyHorizon;
        settings.SkyGround = SkyGround;
        settings.FogStart = FogStart;
        settings.FogEnd = FogEnd;
    }

    static void DeclareFields(FieldList<SceneLighting>& fields)
    {
        fields.Add("SunDirection", &SceneLighting::SunDirection)
            .Add("SunColor", &SceneLighting::SunColor)
            .Add("SkyAmbient", &SceneLighting::SkyAmbient)
            .Add("GroundAmbient", &SceneLighting::GroundAmbient)
            .Add("SkyZenith", &SceneLighting::SkyZenith)
            .Add("SkyHorizon", &SceneLighting::SkyHorizon)
            .Add("SkyGround", &SceneLighting::SkyGround)
            .Add("FogStart", &SceneLighting::FogStart)
            .Add("FogEnd", &SceneLighting::FogEnd);
    }
};

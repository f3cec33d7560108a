#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec3.h"

// Lighting, fog, sky and shadow settings of a frame; plain values the scene or the game may change
// between frames.
struct RenderSettings
{
    // Direction the sunlight travels (from the sun towards the ground); normalised when used.
    Vec3 SunDirection{-0.45f, -1.0f, -0.3f};
    Color SunColor{1.0f, 0.95f, 0.85f};
    // Ambient light from above and from below, blended by the surface's facing.
    Color SkyAmbient{0.45f, 0.5f, 0.6f};
    Color GroundAmbient{0.2f, 0.18f, 0.16f};
    // Sky gradient: straight up, at the horizon (also the fog colour) and below the horizon.
    Color SkyZenith{0.25f, 0.45f, 0.8f};
    Color SkyHorizon{0.75f, 0.82f, 0.9f};
    Color SkyGround{0.35f, 0.33f, 0.3f};
    // The sun's disc in the sky, where SunDirection comes from (its size as the cosine of its
    // angular radius; 1 hides it).
    float SunDiscCosine = 0.9994f;
    // A flat ground at GroundHeight drawn with the sky out to the horizon, lit by the sun and
    // fogged like everything else; it lies behind every mesh (it only shows where nothing is drawn).
    bool Ground = false;
    float GroundHeight = 0.0f;
    Color GroundColor{0.42f, 0.42f, 0.4f};
    // Linear distance fog from FogStart (none) to FogEnd (only fog); FogEnd <= FogStart disables it.
    float FogStart = 60.0f;
    float FogEnd = 250.0f;
    // Whether the sun casts shadows, up to which depth along the view (they fade out over its last
    // tenth; nothing beyond is shadowed), and the map's size.
    bool Shadows = true;
    float ShadowDistance = 40.0f;
    // The last share of ShadowDistance over which shadows fade out.
    static constexpr float SHADOW_FADE_SHARE = 0.1f;
    int ShadowMapSize = 1024;
    // Leave out of the shadow map what casts its shadow only where no drawn renderer reads the
    // map (the picture stays the same); off draws every caster in the light's volume, for
    // comparisons.
    bool SkipUnseenCasters = true;
    // Draw every mesh and material batch with one instanced call (else one call per renderer).
    bool Instancing = true;
    // Skip triangles seen from behind: a triangle (a, b, c) faces where Cross(b - a, c - a)
    // points, as in the usual mesh formats. Turn off for meshes wound the other way or open ones.
    bool CullBackFaces = true;
    // With CullBackFaces: leave out of each pass, before their vertices are shaded, the groups of
    // a mesh's triangles that lie in planes across one axis and all show their backs to the pass's
    // eye (the camera, or the sun for the shadow map); the rasteriser would drop them anyway, so
    // the picture stays the same. Off submits every triangle, for comparisons.
    bool SkipBackFacingGroups = true;
    // Samples per pixel for anti-aliasing (multisampling, clamped to what the driver offers); 1 or
    // less draws straight into the target.
    int Samples = 4;
    // Where Samples is 1 or less (or the driver offers no multisampling): smooth edges afterwards
    // with a filter over the finished frame, much cheaper than multisampling on a software
    // rasteriser and a little softer.
    bool SmoothEdges = false;
    // Skip renderers whose bounds lie outside the camera's view volume.
    bool FrustumCulling = true;
};

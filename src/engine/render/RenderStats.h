#pragma once

// What the last frame drew, for the overlay and benchmarks.
struct RenderStats
{
    int Objects = 0;                // active scene objects visited (live renderers, from a scene's list)
    int Renderers = 0;              // enabled renderers with a mesh found on them
    int DrawnRenderers = 0;         // renderers drawn in the camera view
    int CulledRenderers = 0;        // normal renderers outside the view volume
    int ShadowCasters = 0;          // renderers drawn into the shadow map
    int SkippedCasters = 0;         // renderers in the light's volume whose shadow falls on nothing drawn
    int InstanceUploads = 0;        // instance buffers uploaded (the others held the same matrices)
    int DrawCalls = 0;              // draw calls of the frame, all passes
    int Triangles = 0;              // triangles drawn in the camera view (shadow pass not counted)
    int ShadowTriangles = 0;        // triangles drawn into the shadow map
    int TransparentBatches = 0;     // batches of the blended pass (glass)
    int DebugLines = 0;             // debug lines drawn
    float FrameMilliseconds = 0.0f; // time the frame loop reported for the previous frame
};

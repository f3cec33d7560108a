#pragma once

#include "engine/loop/Engine.h"
#include "engine/math/Vec3.h"
#include "engine/render/HeadlessSurface.h"
#include "engine/render/Image.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CameraHandle;
class CullingData;
class MapBehaviour;
class OcclusionCulling;
class RangeCulling;

// The shipped Endless City, generated around its start for a number of frames and then frozen
// (generator stopped, everything built), drawn headless from chosen camera poses with the
// occlusion culling on or off. For the culling's picture test and benchmarks. Main thread.
class CityViews
{
public:
    // A camera pose: what kind of place, where, and the point looked at.
    struct Pose
    {
        std::string Kind;
        Vec3 Position;
        Vec3 Target;
    };
    // One drawn view.
    struct View
    {
        Image Picture;
        RenderStats Stats;
        double CullMilliseconds = 0.0;     // the occlusion pass alone (0 with culling off)
        double FrameMilliseconds = 0.0;    // the occlusion pass and the drawn frame, finished
        double FrameCpuMilliseconds = 0.0; // the processor time of all threads in that frame
        int RoomsHidden = 0;               // rooms of chunks in range not drawn
        int Rooms = 0;                     // rooms of chunks in range
        int ExteriorDrawn = 0;             // exterior renderers of chunks in range drawn
        int ExteriorShadowsOnly = 0;       // exterior renderers of chunks in range casting shadows only
        long Triangles = 0;                // triangles of the renderers drawn in the main pass
    };

    // An engine running the shipped Endless City with the given seed, generating in lockstep (one
    // chunk search per frame of 1/20 s, so that runs repeat); lockstep stays on for the caller to
    // turn off. Throws SceneError when the scene cannot be loaded.
    static std::unique_ptr<Engine> StartCity(uint32_t seed);

    // Runs the scene for `frames` frames of 1/20 s with the given seed, then freezes the city.
    // Throws std::runtime_error when no headless GL driver works or the scene is broken.
    CityViews(int width, int height, uint32_t seed, int frames = 80);
    ~CityViews();

    // Poses of every kind (street, room facing a wall, window, doorway, roof, flying), `perKind`
    // of each where the city has them, chosen reproducibly.
    std::vector<Pose> Poses(int perKind) const;
    // Draws the view from pose with the occlusion culling on or off (the range culling is on
    // in both, so that the two differ by the occlusion alone).
    View Draw(const Pose& pose, bool culling);
    // Places the camera and runs the range update, without drawing.
    void Place(const Pose& pose);

    CullingData& Data() const { return *data; }
    OcclusionCulling& Occlusion() const { return *occlusion; }
    CameraHandle& Camera() const { return *camera; }
    // The renderer's settings (shadows on or off, for comparisons).
    RenderSettings& Settings() { return renderer.Settings; }
    int Width() const { return width; }
    int Height() const { return height; }

    // Number of differing pixels (any channel off by more than tolerance) between two pictures.
    static long DifferingPixels(const Image& a, const Image& b, int tolerance = 16);
    // The two pictures side by side.
    static Image SideBySide(const Image& left, const Image& right);

private:
    int width, height;
    HeadlessSurface surface;
    Renderer renderer;
    std::unique_ptr<Engine> engine;
    MapBehaviour* map = nullptr;
    CullingData* data = nullptr;
    OcclusionCulling* occlusion = nullptr;
    RangeCulling* range = nullptr;
    CameraHandle* camera = nullptr;
};

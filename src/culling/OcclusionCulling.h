#pragma once

#include "culling/Opening.h"
#include "culling/ViewVolume.h"
#include "engine/math/Plane.h"
#include "engine/math/Vec3.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

class CullingData;
class Portal;
class Room;

// Portal culling from a camera, once per frame, over the chunks in range: hides every room and
// draws every exterior only as shadows, then shows again what the camera sees, walking from the
// camera's room (or from the outside) through the portals in view and narrowing the view at each
// opening. Sits on the map object beside the CullingData. Main thread only.
class OcclusionCulling : public ComponentOf<OcclusionCulling>
{
public:
    // The deepest portal walk followed; a deeper step shows what it would reach without a walk.
    static constexpr int MAX_DEPTH = 256;
    // The portal steps one pass walks by default (see PortalBudget). In the demo flight the steps
    // past the first few dozen save little: with none at all the triangles drawn grow by about 1 %
    // (p99 175k to 178k, draw calls the same) while the pass's p99 falls by a fifth; the first steps
    // are kept for a camera in a room, where each opening to the outside reached without narrowing
    // shows the outside through it.
    static constexpr int PORTAL_BUDGET = 40;

    // The portal steps one pass walks, narrowing the view at each; every step beyond shows the
    // rooms it would reach through the portals that lead on in the camera's view, without
    // narrowing, and the outside through each opening to it (so it shows all the full walk would:
    // an occluded room drawn costs triangles, never pixels). At least 0.
    int PortalBudget = PORTAL_BUDGET;

    // The camera whose view is culled (scene data "Camera"); unset: nothing is culled, one warning.
    ComponentHandle<CameraHandle> Camera;

    // What the last pass did (statistics for the overlay and benchmarks).
    struct Statistics
    {
        int RoomsShown = 0;     // rooms the pass shows
        int PortalsEntered = 0; // portal steps walked
        int RoomsUnwalked = 0;  // rooms reached by steps beyond the budget or MAX_DEPTH
        int ChunksInRange = 0;  // chunks the pass covered
        bool CameraInRoom = false;
        bool WalkCut = false;         // a step lay beyond the budget or MAX_DEPTH
        double Milliseconds = 0.0;    // the pass's wall time
        double CpuMilliseconds = 0.0; // the main thread's processor time in the pass (0 where unknown)
    };
    // The statistics of the last pass that ran.
    const Statistics& LastPass() const { return stats; }

    // Takes the CullingData of the same object.
    void OnEnable() override;
    // Draws everything in range again (nothing while the scene ends).
    void OnDisable() override;
    // After the frame's movement and building: one culling pass.
    void LateUpdate() override;
    // One culling pass now, for the camera as it stands (tests and benchmarks call it directly).
    // Skips, with one warning, without a camera or an initialised registry.
    void Cull();
    // Shows the exterior of every chunk in range, and the rooms seen from outside through their
    // outside portals, within frustumPlanes when given (empty: only the camera's view limits).
    void ShowOutside(std::span<const Plane> frustumPlanes);

    static void DeclareFields(FieldList<OcclusionCulling>& fields);

private:
    struct Step
    {
        const ::Portal* Entered;
        bool InsideOnly;
    };

    // The pass itself, from the camera's room or from the outside.
    void walk(CullingData& data);
    // Openings go by value: the steps list more openings, which can move the list they are in.
    void showPortal(Opening opening, bool insideOnly);
    void show(Room& room);
    // A step beyond the budget: shows the rooms the walk through the portal would reach, and
    // more: every room reached through the portals that lead on in the camera's view (only those
    // to other rooms when insideOnly), and the outside through each opening to it otherwise.
    void showUnwalked(const Opening& opening, bool insideOnly);
    // One such step without narrowing: the room beyond shown and put on spreading (unless reached
    // already in this pass with a flag that covers insideOnly), or the outside seen through it.
    void stepUnwalked(Opening opening, bool insideOnly);
    // Lists once per pass the portals of room that a walk through it can enter: those the camera
    // sees from room's side (or stands in) within its view. What else a step asks of them depends
    // on the step.
    void listOnward(Room& room);
    // Whether the camera is strictly on the side the opening is looked at from.
    bool onSide(const Opening& opening) const;
    // Whether the camera stands in the plane of the opening, where the sides of the face and the
    // view through it are not defined.
    bool inOpening(const Opening& opening) const;
    bool inView(const Opening& opening) const;

    ComponentHandle<CullingData> cullingData;
    std::array<Plane, 6> cameraFrustumPlanes{};
    // The camera planes made ready for the pass's many box tests, and the size of the chunks'
    // boxes they are ready for.
    ViewVolume cameraView;
    Vec3 chunkBoxSize;
    Vec3 cameraPosition;
    // The portals entered on the way to the current step, with their flags.
    std::array<Step, MAX_DEPTH> path{};
    int pathLength = 0;
    // The portals listed by listOnward in this pass, room after room.
    std::vector<Opening> onward;
    // The openings of one chunk that the outside shows, in list order (reused chunk by chunk).
    std::vector<Opening> seen;
    // The rooms steps beyond the budget have reached and not yet gone on from.
    std::vector<Room*> spreading;
    // Numbers the passes of every occlusion culling, for the portals' walk marks.
    static inline uint64_t passCounter = 0;
    uint64_t pass = 0;
    Statistics stats;
    bool warnedNoCamera = false;
    bool warnedNotReady = false;
};

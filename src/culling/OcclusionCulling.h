#pragma once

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
    // The deepest portal walk followed; deeper steps are cut off (with one warning).
    static constexpr int MAX_DEPTH = 256;

    // The camera whose view is culled (scene data "Camera"); unset: nothing is culled, one warning.
    ComponentHandle<CameraHandle> Camera;

    // What the last pass did (statistics for the overlay and benchmarks).
    struct Statistics
    {
        int RoomsShown = 0;     // rooms the pass shows
        int PortalsEntered = 0; // portal steps taken
        int ChunksInRange = 0;  // chunks the pass covered
        bool CameraInRoom = false;
        bool DepthCut = false;        // a walk reached MAX_DEPTH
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
    void showPortal(const Portal& portal, bool insideOnly, const Room* from);
    void show(Room& room);
    // Lists once per pass the portals of room that a walk through it can enter: those the camera
    // sees from room's side (or stands in) within its view. What else a step asks of them depends
    // on the step.
    void listOnward(Room& room);
    // Whether the camera is on room's side of the portal's face.
    bool facesFrom(const Portal& portal, const Room* room) const;
    // Whether the camera is strictly on the Position1 side of the portal's face (side1), or
    // strictly on the Position2 side.
    bool onSide(const Portal& portal, bool side1) const;
    // Whether the camera stands in the plane of the portal's opening, where the sides of the face
    // and the view through it are not defined.
    bool inOpening(const Portal& portal) const;
    bool passesCamera(const Box& box) const;
    bool inView(const Portal& portal) const;

    ComponentHandle<CullingData> cullingData;
    std::array<Plane, 6> cameraFrustumPlanes{};
    Vec3 cameraPosition;
    // The portals entered on the way to the current step, with their flags.
    std::array<Step, MAX_DEPTH> path{};
    int pathLength = 0;
    // The portals listed by listOnward in this pass, room after room.
    std::vector<const Portal*> onward;
    // Numbers the passes of every occlusion culling, for the portals' walk marks.
    static inline uint64_t passCounter = 0;
    uint64_t pass = 0;
    Statistics stats;
    bool warnedNoCamera = false;
    bool warnedNotReady = false;
    bool warnedDepth = false;
};

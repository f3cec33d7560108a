#pragma once

#include "engine/math/Vec3i.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"

class CullingData;

// Distance culling by chunk: whenever the camera enters another chunk, chunks whose centre lies
// farther than Range from the camera leave the registry's chunks in range and their blocks become
// inactive; existing chunks that came near again return. Never creates chunks. Sits on the map
// object beside the CullingData. Main thread only.
class RangeCulling : public ComponentOf<RangeCulling>
{
public:
    // The camera whose position counts (scene data "Camera"); unset: nothing happens, one warning.
    ComponentHandle<CameraHandle> Camera;
    // Distance in world units from the camera to a chunk centre up to which the chunk is in range.
    // A value below MinimumRange() (or not finite) is a configuration warning and the minimum is
    // used, so that the chunks under and around the camera always stay.
    float Range = 40.0f;

    // Takes the CullingData of the same object.
    void OnEnable() override;
    // Puts every chunk back in range, its blocks active again (nothing while the scene ends).
    void OnDisable() override;
    // After the frame's movement: the update when the camera's chunk changed.
    void LateUpdate() override;
    // The update now (tests and benchmarks): acts only when the camera's chunk address differs
    // from the one of the last update that acted. Skips, with one warning, without a camera or
    // an initialised registry.
    void UpdateRange();
    // The smallest range that keeps every chunk within two slots of the camera: half a chunk's
    // diagonal plus two slots.
    float MinimumRange() const;
    // The range in use: Range, or the minimum when Range is below it.
    float EffectiveRange() const;
    // The farthest horizontal distance from the camera at which a block may still be shown: a
    // chunk stays in range until the camera leaves its own chunk, so the range plus a chunk's
    // horizontal diagonal, plus half of one to the chunk's farthest block. The map component is
    // asked never to release blocks within it (the camera rides with the generator's target).
    float ShownReach() const;
    // How many times the update acted (statistics).
    long Updates() const { return updates; }

    static void DeclareFields(FieldList<RangeCulling>& fields);

private:
    bool ready();

    ComponentHandle<CullingData> cullingData;
    Vec3i previousChunkAddress{0, 0, 0};
    long updates = 0;
    bool warnedNoCamera = false;
    bool warnedNotReady = false;
    bool warnedRange = false;
};

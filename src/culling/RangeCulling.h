#pragma once

#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"

#include <string>

class Chunk;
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
    // Any finite value counts as given (the camera's own chunk stays in range whatever it is); a
    // value that is not finite is a configuration warning and DEFAULT_RANGE is used.
    float Range = DEFAULT_RANGE;
    // The range of a new component, and the one used for a Range that is not finite.
    static constexpr float DEFAULT_RANGE = 40.0f;

    // Takes the CullingData of the same object.
    void OnEnable() override;
    // Puts every chunk back in range, its blocks active again (nothing while the scene ends).
    void OnDisable() override;
    // After the frame's movement: the update when the camera's chunk changed.
    void LateUpdate() override;
    // The update now (tests and benchmarks): acts only when the camera's chunk address differs
    // from the one of the last update that acted. Chunks whose centre lies farther than the range
    // leave the list, except the camera's own chunk, which never leaves it (nor its blocks the
    // picture, however small the range). Skips, with one warning, without a camera or an
    // initialised registry.
    void UpdateRange();
    // The range in use: Range, or DEFAULT_RANGE when Range is not finite.
    float EffectiveRange() const;
    // The farthest horizontal distance from the camera at which a block may still be shown: a
    // chunk stays in range until the camera leaves its own chunk, so the range plus a chunk's
    // horizontal diagonal, plus half of one to the chunk's farthest block. The map component is
    // asked never to release blocks within it (the camera rides with the generator's target).
    float ShownReach() const;
    // What is wrong with the registry's chunks in range, "" when nothing is: a chunk listed twice,
    // a listed chunk the registry does not hold, or a chunk whose range state disagrees with being
    // listed. Debug and sanitizer builds check it after every change this component makes (after
    // an update that acted also that nothing listed lies beyond the range but the camera's own
    // chunk, which is listed) and stop the program with the finding when it fails.
    std::string ValidateList() const;
    // How many times the update acted (statistics).
    long Updates() const { return updates; }

    static void DeclareFields(FieldList<RangeCulling>& fields);

private:
    bool ready();
    // ValidateList, and what an update that acted leaves: the camera's own chunk listed and
    // every other listed chunk within the range.
    std::string validateUpdate(Vec3 camera, const Chunk* ownChunk) const;
    // Stops the program with a finding that is not "" (debug and sanitizer builds only).
    void fail(const std::string& problem) const;

    ComponentHandle<CullingData> cullingData;
    Vec3i previousChunkAddress{0, 0, 0};
    long updates = 0;
    bool warnedNoCamera = false;
    bool warnedNotReady = false;
    bool warnedRange = false;
};

#pragma once

#include "engine/math/Vec3.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"

// A periodic spawner: every fTimeIntervals seconds (at most once per frame; every frame when the
// interval is 0 or less) copies goCreate as a new root at its own position plus a random offset
// within v3SpawnPosJitter (full width per world axis), unrotated. An unset template logs one
// warning and spawns nothing. Main thread only.
class Spawn : public ComponentOf<Spawn>
{
public:
    // Template to copy.
    ObjectHandle goCreate;
    // Seconds between two copies.
    float fTimeIntervals = 0.0f;
    // Full width of the random offset along world x, y and z.
    Vec3 v3SpawnPosJitter;
    // Seconds until the next copy.
    float fTimer = 0.0f;

    void Start() override { fTimer = fTimeIntervals; }
    void Update() override;
    static void DeclareFields(FieldList<Spawn>& fields);

private:
    WarningLatch missingTemplate;
};

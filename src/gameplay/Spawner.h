#pragma once

#include "engine/math/Vec3.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"

#include <vector>

// A wave spawner: after StartWait seconds of game time, copies Enemies[0] or Enemies[1] (an even
// chance) one unit above its origin, offset at random by up to SpawnValues.x along world x and
// SpawnValues.z along world z, turned as the spawner; then waits SpawnWait (redrawn every frame
// between the least and most wait) and goes on until it finds Stop set. A chosen entry that does
// not exist or is unset logs one warning and that spawn is skipped. Main thread only.
class Spawner : public ComponentOf<Spawner>
{
public:
    // Enemy templates; entries 0 and 1 are used.
    std::vector<ObjectHandle> Enemies;
    // Half widths of the random offset along world x (.x) and z (.z); .y is not used.
    Vec3 SpawnValues;
    // The wait after the next spawn, redrawn every frame.
    float SpawnWait = 0.0f;
    float SpawnMostWait = 0.0f;
    float SpawnLeastWait = 0.0f;
    // Whole seconds before the first spawn.
    int StartWait = 0;
    // Index of the template last chosen.
    int RandEnemy = 0;
    // Once found set, the wave ends for good.
    bool Stop = false;

    void Start() override { StartRoutine(wave()); }
    void Update() override;
    static void DeclareFields(FieldList<Spawner>& fields);

private:
    Routine wave();

    WarningLatch missingTemplate;
};

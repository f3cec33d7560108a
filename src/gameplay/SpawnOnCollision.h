#pragma once

#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"

#include <string>

// On a contact with a collider whose own object is tagged strTag, copies goSpawn (unrotated, as a
// new root) at its own position, then at the other party's position, as the two flags ask. An
// unset template logs one warning. Main thread only.
class SpawnOnCollision : public ComponentOf<SpawnOnCollision>
{
public:
    std::string strTag;
    // Place a copy at this object's position.
    bool bSpawnSelf = false;
    // Place a copy at the touching object's position (the object carrying its body).
    bool bSpawnOther = false;
    // Template to copy.
    ObjectHandle goSpawn;

    void OnCollisionEnter(const Collision& collision) override;
    static void DeclareFields(FieldList<SpawnOnCollision>& fields);

private:
    WarningLatch missingTemplate;
};

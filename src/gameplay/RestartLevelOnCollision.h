#pragma once

#include "engine/scene/FieldList.h"
#include "gameplay/SceneChange.h"

#include <string>

// Restarts the level when a collider whose own object is tagged strTag touches this object.
// Main thread only.
class RestartLevelOnCollision : public ComponentOf<RestartLevelOnCollision>
{
public:
    std::string strTag;

    void OnCollisionEnter(const Collision& collision) override;
    static void DeclareFields(FieldList<RestartLevelOnCollision>& fields)
    {
        fields.Add("strTag", &RestartLevelOnCollision::strTag);
    }

private:
    SceneChange change{Outcome::Fell};
};

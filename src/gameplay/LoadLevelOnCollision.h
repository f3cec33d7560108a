#pragma once

#include "engine/scene/FieldList.h"
#include "gameplay/SceneChange.h"

#include <string>

// Loads the scene named strSceneName when a collider whose own object is tagged strTag touches
// this object. Main thread only.
class LoadLevelOnCollision : public ComponentOf<LoadLevelOnCollision>
{
public:
    std::string strTag;
    std::string strSceneName;

    void OnCollisionEnter(const Collision& collision) override;
    static void DeclareFields(FieldList<LoadLevelOnCollision>& fields)
    {
        fields.Add("strTag", &LoadLevelOnCollision::strTag)
            .Add("strSceneName", &LoadLevelOnCollision::strSceneName);
    }

private:
    SceneChange change{Outcome::Won};
};

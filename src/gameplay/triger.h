#pragma once

#include "engine/scene/FieldList.h"
#include "gameplay/SceneChange.h"

#include <string>

// Loads the scene whose index is Sceneo truncated toward zero when a collider whose own object is
// tagged strTag touches this object. Main thread only.
class triger : public ComponentOf<triger>
{
public:
    std::string strTag;
    // Index of the scene to load, truncated toward zero.
    float Sceneo = 0.0f;

    void OnCollisionEnter(const Collision& collision) override;
    static void DeclareFields(FieldList<triger>& fields)
    {
        fields.Add("strTag", &triger::strTag).Add("Sceneo", &triger::Sceneo);
    }

private:
    SceneChange change{Outcome::Won};
};

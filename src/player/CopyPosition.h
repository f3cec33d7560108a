#pragma once

#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"

// Every frame puts its object at the world position of transTarget; rotation and scale stay.
// An unset target logs one warning. Main thread only.
class CopyPosition : public ComponentOf<CopyPosition>
{
public:
    // The object whose position is copied.
    ObjectHandle transTarget;

    void Update() override;
    static void DeclareFields(FieldList<CopyPosition>& fields)
    {
        fields.Add("transTarget", &CopyPosition::transTarget);
    }

private:
    WarningLatch missingTarget;
};

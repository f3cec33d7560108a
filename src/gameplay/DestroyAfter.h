#pragma once

#include "engine/scene/FieldList.h"

// Removes its object once fTimer (counted down per frame) reaches 0; at 0 or less at start, in
// the first frame. Main thread only.
class DestroyAfter : public ComponentOf<DestroyAfter>
{
public:
    // Seconds of life left.
    float fTimer = 0.0f;

    void Update() override;
    static void DeclareFields(FieldList<DestroyAfter>& fields)
    {
        fields.Add("fTimer", &DestroyAfter::fTimer);
    }
};

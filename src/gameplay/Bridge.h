#pragma once

#include "engine/scene/Animator.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/WarningLatch.h"

// A bridge that lowers when the player arrives: every entry of a collider whose own object is
// tagged "Player" into this object's trigger fires the animation trigger "Lower Bridge" on the
// first Animator of this object or its active descendants. Without one it logs one warning and
// ignores entries. Main thread only.
class Bridge : public ComponentOf<Bridge>
{
public:
    // Found at start.
    ComponentHandle<Animator> animator;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    static void DeclareFields(FieldList<Bridge>& fields) { fields.Add("animator", &Bridge::animator); }

private:
    WarningLatch missingAnimator;
};

#pragma once

#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"

#include <vector>

// A weapon switcher for the demo: E selects the next weapon and Q the previous one, each taking
// effect in the frame after the press; one entry of Sword is active at a time (the scene data
// starts with Sword[sword_numd] active). Steps that would leave the array, or start from an
// index outside it, are ignored with one warning. Main thread only.
class Demo_switch : public ComponentOf<Demo_switch>
{
public:
    static constexpr int KEY_NEXT = 101;     // E
    static constexpr int KEY_PREVIOUS = 113; // Q

    // The selectable weapons.
    std::vector<ObjectHandle> Sword;
    // Request to select the next weapon; cleared when served.
    bool act = false;
    // Index of the active weapon.
    int sword_numd = 0;
    // Request to select the previous weapon; cleared when served.
    bool act1 = false;

    void Update() override;
    static void DeclareFields(FieldList<Demo_switch>& fields);

private:
    // Moves the selection by step when both ends lie in the array.
    void select(int step);

    WarningLatch outOfRange;
};

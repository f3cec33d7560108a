#pragma once

#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "gameplay/PlayerHealthManager.h"

#include <string>

// The HUD's health line: every frame writes Label and the player's current health into the
// UIText on its own object ("Health 80"). Without a player it shows Label and "-". Main thread
// only.
class HealthDisplay : public ComponentOf<HealthDisplay>
{
public:
    // Whose health is shown.
    ComponentHandle<PlayerHealthManager> Player;
    // Text before the number.
    std::string Label = "Health";

    void LateUpdate() override;
    static void DeclareFields(FieldList<HealthDisplay>& fields)
    {
        fields.Add("Player", &HealthDisplay::Player).Add("Label", &HealthDisplay::Label);
    }
};

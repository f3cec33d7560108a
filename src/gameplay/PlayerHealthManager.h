#pragma once

#include "engine/math/Color.h"
#include "engine/render/RenderHandle.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/WarningLatch.h"
#include "gameplay/SceneChange.h"

// The player's health: hits flash the player's renderer white for FlathLength seconds, and the
// first frame that finds the health at 0 or below deactivates the player and restarts the level.
// Without a renderer the flash is skipped with one warning; damage still counts. Main thread only.
class PlayerHealthManager : public ComponentOf<PlayerHealthManager>
{
public:
    // Health at level start.
    int StartingHealth = 0;
    // Health now; may go below zero or above the start.
    int CurrentHealth = 0;
    // Length of the hit flash in seconds.
    float FlathLength = 0.0f;
    // Flash time left; the flash is on while above zero.
    float FlashCounter = 0.0f;
    // The renderer that flashes (the own object's).
    ComponentHandle<RenderHandle> Rend;
    // "_Color" of the renderer's own material before any flash.
    Color StoredColor;

    // Applies damage (negative heals) and starts the flash from its full length.
    void HurtPlayer(int DamageAmount);

    void Start() override;
    void Update() override;
    static void DeclareFields(FieldList<PlayerHealthManager>& fields);

private:
    // The renderer may be created by another component's start after ours, so it is looked up
    // again until found.
    RenderHandle* renderer();

    bool colorStored = false;
    SceneChange restart{Outcome::Died};
    WarningLatch missingRenderer;
};

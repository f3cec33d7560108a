#pragma once

#include "engine/scene/FieldList.h"
#include "gameplay/SceneChange.h"

// Restarts the level in any frame in which keyRestart is held (so a key held through the
// restart restarts the reloaded level too). Main thread only.
class RestartLevelWithButton : public ComponentOf<RestartLevelWithButton>
{
public:
    // Key code of the restart key.
    int keyRestart = 0;

    void Update() override;
    static void DeclareFields(FieldList<RestartLevelWithButton>& fields)
    {
        fields.Add("keyRestart", &RestartLevelWithButton::keyRestart);
    }

private:
    SceneChange change;
};

#pragma once

#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIText.h"
#include "gameplay/SceneChange.h"

// A countdown that restarts the level when it runs out. Logs the time left every frame and shows
// it in countDownText when one is set. Main thread only.
class CountDownTimer_2 : public ComponentOf<CountDownTimer_2>
{
public:
    // Seconds left; set at start, counted down per frame.
    float CurrentTime = 0.0f;
    // Length of the countdown in seconds.
    float StartingTime = 60.0f;
    // Not used.
    ObjectHandle Enemy;
    // Where the time left is shown (optional).
    ComponentHandle<UIText> countDownText;

    void Start() override { CurrentTime = StartingTime; }
    void Update() override;
    static void DeclareFields(FieldList<CountDownTimer_2>& fields);

private:
    SceneChange change{Outcome::TimeUp};
};

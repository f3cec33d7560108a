#pragma once

#include "engine/scene/AnimationClip.h"
#include "engine/scene/Component.h"

#include <string_view>
#include <vector>

// Plays transform animations described in scene data when named triggers fire ("Lower Bridge").
// One clip plays at a time; a trigger restarts its clip from the start. Advances in game time
// once per frame. Main thread only.
class Animator : public ComponentOf<Animator>
{
public:
    // The clips, each started by its trigger.
    std::vector<AnimationClip> Clips;

    // Starts the clip of that trigger. An unknown trigger logs a warning and changes nothing.
    void SetTrigger(std::string_view trigger);
    // Whether a clip is playing (not yet past its last key).
    bool IsPlaying() const { return playing >= 0; }
    // The trigger of the clip last started, or empty.
    const std::string& LastTrigger() const { return lastTrigger; }

    void Update() override;

    static void DeclareFields(FieldList<Animator>& fields) { fields.Add("Clips", &Animator::Clips); }

private:
    void apply(const AnimationClip& clip, float time);

    int playing = -1;
    float clipTime = 0.0f;
    std::string lastTrigger;
};

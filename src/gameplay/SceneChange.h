#pragma once

#include "gameplay/LevelEnding.h"

#include <functional>
#include <string_view>

class SceneObject;

// One scene change per component instance: the first request goes to the engine, later ones are
// ignored, so a countdown below zero or a contact that keeps firing asks once (and a refused
// request is logged once, not every frame). A change made with an outcome ends the level: when
// the running scene has a LevelEnding, the ending is shown first and the change follows it. A
// request for a scene that does not exist is refused at once either way. Main thread only.
class SceneChange
{
public:
    // outcome: how the changes of this requester end the level (None: no ending, at once).
    explicit SceneChange(Outcome outcome = Outcome::None) : outcome(outcome) {}

    // Loads the scene at index after this frame (or after the ending); false when refused or
    // already asked. who: the object that brought the change about, or null.
    bool Load(int index, const SceneObject* who = nullptr);
    // Loads the scene of that name after this frame; false when refused or already asked.
    bool Load(std::string_view name, const SceneObject* who = nullptr);
    // Loads the running scene again; false when refused or already asked.
    bool Restart(const SceneObject* who = nullptr);
    // Loads the scene whose index is sceneIndex truncated toward zero (2.9 gives 2, -0.5 gives 0).
    // A value that is not finite or lies beyond the int range is refused with a warning naming
    // requester.
    bool LoadTruncated(float sceneIndex, const SceneObject* requester, const SceneObject* who = nullptr);
    // Whether a request was made.
    bool Requested() const { return requested; }

private:
    bool begin();
    // Makes request now, or after the scene's ending when the target exists and this is an ending.
    bool send(bool targetExists, const SceneObject* who, std::function<bool()> request);

    Outcome outcome;
    bool requested = false;
};

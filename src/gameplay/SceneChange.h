#pragma once

#include <string_view>

class SceneObject;

// One scene change per component instance: the first request goes to the engine, later ones are
// ignored, so a countdown below zero or a contact that keeps firing asks once (and a refused
// request is logged once, not every frame). Main thread only.
class SceneChange
{
public:
    // Loads the scene at index after this frame; false when refused or already asked.
    bool Load(int index);
    // Loads the scene of that name after this frame; false when refused or already asked.
    bool Load(std::string_view name);
    // Loads the running scene again; false when refused or already asked.
    bool Restart();
    // Loads the scene whose index is sceneIndex truncated toward zero (2.9 gives 2, -0.5 gives 0).
    // A value that is not finite or lies beyond the int range is refused with a warning naming
    // requester.
    bool LoadTruncated(float sceneIndex, const SceneObject* requester);
    // Whether a request was made.
    bool Requested() const { return requested; }

private:
    bool begin();

    bool requested = false;
};

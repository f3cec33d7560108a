#pragma once

#include "engine/audio/Audio.h"

class SceneObject;

// The sounds of a moving player, kept by its controller: steps by distance walked (quicker and
// louder running), a jump, a landing after a fall, the jetpack's hum while it climbs, the wind
// high above the street, and in flight the take-off, the wind rising with speed and the
// touch-down. It only listens to what the
// controller did; it changes nothing. Main thread only.
class PlayerSounds
{
public:
    // A walking frame: whether the body stood on the ground, how far it moved horizontally, the
    // run axis, whether it jumped this frame and whether the jetpack fired.
    void Walk(const SceneObject& body, bool grounded, float moved, float run, bool jumped, bool jetpack);
    // A flying frame at speed (world units per second) out of the top speed.
    void Fly(const SceneObject& body, float speed, float topSpeed);
    // Flight starts (the walking loops stop).
    void TakeOff(const SceneObject& body);
    // Flight ends (the wind stops).
    void TouchDown(const SceneObject& body);
    // Stops every loop (the controller is disabled or destroyed).
    void Silence();

    // An enemy at distance from its target announces itself once when it comes within reach, and
    // again only after it has been well away; near keeps the state between frames.
    static void Approach(const SceneObject& enemy, float distance, bool& near);

private:
    float sinceStep = 0.0f;
    float fallSpeed = 0.0f;
    float lastHeight = 0.0f;
    bool wasGrounded = true;
    bool heightKnown = false;
    SoundHandle jetpack;
    SoundHandle wind;
};

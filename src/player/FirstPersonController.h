#pragma once

#include "engine/physics/CapsuleMover.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "player/PlayerSounds.h"

// Walks the player's collision capsule through the scene: the move axes push it along the body's
// heading (Run triples the speed), Look X turns the body about the world's up axis, Look Y tilts
// the camera, gravity pulls it down, Jump gives one jump per press (up to half a second after
// walking off an edge) and Jetpack climbs at a fixed speed. The M key hands over to the object's
// FlightController. Needs a CapsuleMover on its object and a camera on it or below it; without
// them it logs one warning naming the object and does nothing. Main thread only.
class FirstPersonController : public ComponentOf<FirstPersonController>
{
public:
    // Downward acceleration in world units per second per second.
    static constexpr float GRAVITY = -9.18f;
    // Climb speed while the jetpack is held, world units per second.
    static constexpr float JETPACK_SPEED = 2.0f;
    // "Jump" and "Jetpack" count as pressed above this raw value.
    static constexpr float AXIS_THRESHOLD = 0.1f;
    // Seconds after leaving the ground during which a jump is still possible.
    static constexpr float JUMP_GRACE_TIME = 0.5f;
    // How far below the capsule's bottom the ground test reaches.
    static constexpr float GROUND_MARGIN = 0.1f;
    // Camera tilt limits in degrees (positive looks down).
    static constexpr float MIN_TILT = -90.0f;
    static constexpr float MAX_TILT = 90.0f;
    // Camera tilt in degrees after every switch of mode.
    static constexpr float SWITCH_TILT = 24.0f;

    // Walking speed in world units per second at full deflection.
    float MovementSpeed = 1.0f;
    // Turning rate in degrees per second per unit of look axis (the flight controller's too).
    float LookSensitivity = 10.0f;
    // Upward speed a jump gives, world units per second.
    float JumpStrength = 2.0f;

    // Finds the capsule and the camera, hides the cursor and confines it to the window.
    void Start() override;
    // One walking step: move, turn, tilt, gravity, jump, jetpack, mode switch.
    void Update() override;
    // Gives the cursor back (shown, free) when the player goes, e.g. with its scene.
    // Stops the jetpack's hum.
    void OnDisable() override;
    void OnDestroy() override;
    // Clears the vertical speed (for scene events; the controllers never call it).
    void Enable();

    // Camera pitch in degrees, within [MIN_TILT, MAX_TILT].
    float CameraTilt() const { return cameraTilt; }
    // Vertical speed in world units per second, positive up.
    float VerticalSpeed() const { return verticalSpeed; }
    // Seconds since the body last stood on the ground (a jump sets it to the grace time).
    float TimeInAir() const { return timeInAir; }
    // Whether the jump axis has to drop below the threshold before the next jump.
    bool JumpLocked() const { return jumpLocked; }
    // The capsule moved, or null before Start or when the object has none.
    CapsuleMover* Capsule() const { return capsule.Get(); }
    // The camera's object, or null before Start or when the hierarchy has no camera.
    SceneObject* CameraObject() const { return cameraObject.Get(); }

    static void DeclareFields(FieldList<FirstPersonController>& fields);

private:
    // Whether a sphere of the capsule's radius, cast down from its centre, meets a collider
    // within the margin below the capsule; the player's own colliders do not count.
    bool onGround() const;
    // Finds what is missing of capsule and camera; warns once when something stays missing.
    bool findParts();

    ComponentHandle<CapsuleMover> capsule;
    ObjectHandle cameraObject;
    float cameraTilt = 0.0f;
    float verticalSpeed = 0.0f;
    float timeInAir = 0.0f;
    bool jumpLocked = false;
    bool warned = false;
    PlayerSounds sounds;
};

#pragma once

#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "player/PlayerSounds.h"

class FirstPersonController;

// Flies the player over the city: enabling it takes off (the walking controller is disabled, the
// body lifted one slot above the map's top layer, the camera pitched down); each frame the body
// glides along its flat heading at Velocity, ignoring collisions, "Move Y" raises or lowers the
// speed and "Look X" turns. The M key lands again (walking resumes where the flight ended).
// Taking off needs an initialised MapBehaviour in the scene and a FirstPersonController on the
// object; without them it logs one warning, leaves walking running and disables itself. Main
// thread only.
class FlightController : public ComponentOf<FlightController>
{
public:
    // How fast "Move Y" changes the speed, world units per second per second.
    static constexpr float ACCELERATION = 4.0f;
    // Speed limits in world units per second.
    static constexpr float MIN_VELOCITY = 0.0f;
    static constexpr float MAX_VELOCITY = 20.0f;
    // Camera pitch in degrees on take-off (positive looks down).
    static constexpr float TAKE_OFF_PITCH = 24.0f;

    // Forward speed in world units per second; kept within the limits by each update, and kept
    // between flights.
    float Velocity = 0.0f;
    // The key that switches between walking and flying (M).
    static constexpr int OnOffKey = 109;

    // Take-off; refused (one warning, walking stays) without an initialised map or a walking
    // controller.
    void OnEnable() override;
    // Ends the flight's wind with a touch-down sound.
    void OnDisable() override;
    // One flight step: glide, maybe land, change speed, turn.
    void Update() override;

    // The world height flights start at for a map of the given number of layers at the origin.
    static float FlightHeight(int mapHeight) { return 2.0f * static_cast<float>(mapHeight) + 2.0f; }

    static void DeclareFields(FieldList<FlightController>& fields);

private:
    // Stays walking after a take-off that cannot happen.
    void refuse(const std::string& why);

    ComponentHandle<FirstPersonController> firstPersonController;
    PlayerSounds sounds;
    bool flying = false;
};

#pragma once

#include <string>

class Scene;

// The debug overlay's lines about the city of a scene: chunks generated and built, objects
// built, build-queue length, generator state and the last chunk's time, and the slot under the
// screen centre when the map carries a SlotInspector. Empty for a scene without a map. Main thread.
class CityStatus
{
public:
    // The overlay's lines for scene, one per line; "" when the scene has no map component.
    static std::string Describe(const Scene& scene);
};

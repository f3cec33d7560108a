#pragma once

#include "catalogue/HorizontalFaceDetails.h"
#include "catalogue/VerticalFaceDetails.h"
#include "engine/Component.h"

#include <array>

// The block type on a template scene object: its selection weight, whether it is built and
// whether it is interior, and the six faces. Read-only while maps use the catalogue.
class ModulePrototype : public ComponentOf<ModulePrototype>
{
public:
    // Defaults: probability 1, spawned, not interior, fresh empty faces.
    ModulePrototype();
    ModulePrototype(const ModulePrototype& other);
    ModulePrototype& operator=(const ModulePrototype&) = delete;

    float Probability = 1.0f;
    bool Spawn = true;
    bool IsInterior = false;
    HorizontalFaceDetails Left;
    VerticalFaceDetails Down;
    HorizontalFaceDetails Back;
    HorizontalFaceDetails Right;
    VerticalFaceDetails Up;
    HorizontalFaceDetails Forward;

    // The six faces in direction order: Left, Down, Back, Right, Up, Forward.
    std::array<FaceDetails*, 6> Faces() { return {&Left, &Down, &Back, &Right, &Up, &Forward}; }
    std::array<const FaceDetails*, 6> Faces() const { return {&Left, &Down, &Back, &Right, &Up, &Forward}; }
    // Whether at least one face has a connector other than 0.
    bool ConnectorsSet() const;
    // Replaces the faces with fresh ones (connector 0, flags false, rotation 0, no fingerprint,
    // no excluded neighbours).
    void Reset();
};

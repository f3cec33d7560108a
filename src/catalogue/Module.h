#pragma once

#include "catalogue/ModulePrototype.h"
#include "catalogue/ModuleSet.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SceneObject;

// One rotated variant of a prototype, with the modules that may stand next to it in each
// direction. Immutable once its catalogue is loaded; shared by reference from any thread.
class Module
{
public:
    // A module of the prototype on templateObject, turned `rotation` quarter turns, at position
    // `index` of its catalogue. The neighbour sets start empty; the catalogue's builder fills them.
    Module(SceneObject* templateObject, int rotation, int index);

    // The prototype's name and the turn, e.g. "Tower R2".
    std::string Name;
    // The prototype this module turns (owned by its catalogue's template objects).
    ModulePrototype* Prototype = nullptr;
    // The template object built for every slot holding this module (owned by the catalogue).
    SceneObject* Template = nullptr;
    // Quarter turns about the vertical axis, 0 .. 3.
    int Rotation = 0;
    // By direction: the modules that may occupy the neighbouring cell in that direction.
    std::array<ModuleSet, 6> PossibleNeighbors;
    // The same sets as plain lists in ascending index, rebuilt after loading.
    std::array<std::vector<const Module*>, 6> PossibleNeighborsArray;
    // The same lists as bare indices, for the solver's support-count loop.
    std::array<std::vector<uint16_t>, 6> PossibleNeighborIndices;
    // Position in its catalogue's module list: the module's bit in every ModuleSet.
    int Index = 0;
    // p * ln p of the prototype's probability p.
    float PLogP = 0.0f;

    // The prototype face this module shows towards world direction `direction`.
    const FaceDetails& GetFace(int direction) const;
    // Whether `other` may stand next to this module in `direction`, judged from the touching
    // faces and this module's flags only.
    bool Fits(int direction, const Module& other) const;
    // Whether this module's face towards `direction` has the connector.
    bool Fits(int direction, int connector) const { return GetFace(direction).Connector == connector; }
    // The name, e.g. "Tower R2".
    const std::string& ToString() const { return Name; }
};

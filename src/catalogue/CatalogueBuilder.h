#pragma once

#include "catalogue/ModuleData.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ModulePrototype;
class SceneObject;

// Authoring steps that turn a collection of prototypes into a catalogue: the modules of each
// prototype in collection order, neighbour sets from the face rule, and the reachability check
// maps rely on. Main thread of an authoring tool or a test.
class CatalogueBuilder
{
public:
    // Chooses the rotations (0..3, ascending) that become modules of a prototype.
    using RotationChooser = std::function<std::vector<int>(const ModulePrototype&)>;

    // Replaces data.Modules with the modules of every prototype under data.Prototypes (hierarchy
    // order, inactive objects included). Without a chooser a prototype gets rotations 0..3,
    // skipping one that CompareRotatedVariants finds equal to an earlier kept one. The neighbour
    // sets are left empty, sized for the new count. Throws CatalogueError for a chosen rotation
    // outside 0..3; data must not be the current catalogue.
    static void CreateModules(ModuleData& data, const RotationChooser& rotations = {});
    // Sets every neighbour set: n is in m.PossibleNeighbors[d] exactly when Allowed(m, d, n).
    static void FillNeighbours(ModuleData& data);
    // Builds the catalogue of collection (CreateModules, FillNeighbours) and makes it current.
    // Throws CatalogueError when the collection yields no module.
    static std::unique_ptr<ModuleData> Build(std::shared_ptr<SceneObject> collection,
                                             const RotationChooser& rotations = {});
    // Whether b may stand next to a in direction d: the touching faces fit judged from either
    // side (Module::Fits both ways), neither face lists the other's prototype among its
    // ExcludedNeighbours, and a face with EnforceWalkableNeighbor touches only a Walkable face.
    // Symmetric: Allowed(a, d, b) == Allowed(b, opposite(d), a).
    static bool Allowed(const Module& a, int direction, const Module& b);
    // The first module and direction from which no module admits it ("Module Tower R1 cannot be
    // reached from direction 4 (3i)"), or an empty text when every module is reachable.
    static std::string FindUnreachable(const ModuleData& data);
};

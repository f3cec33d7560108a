#pragma once

#include "catalogue/ModuleData.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ModulePrototype;
class SceneObject;

// Turns a prototype collection into a catalogue: the modules of each prototype in collection
// order, and neighbour sets filled from the face rule. Main thread of a tool or test.
class CatalogueBuilder
{
public:
    // Chooses the rotations (0..3, ascending) that become modules of a prototype.
    using RotationChooser = std::function<std::vector<int>(const ModulePrototype&)>;

    // Builds the catalogue of every prototype on collection's descendants (hierarchy order), with
    // the rotations the chooser gives (all four when unset), and makes it current. Throws
    // CatalogueError when the collection holds no prototype or a chooser gives a rotation
    // outside 0..3.
    static std::unique_ptr<ModuleData> Build(std::shared_ptr<SceneObject> collection,
                                             const RotationChooser& rotations = {});
    // Whether b may stand next to a in direction d: the touching faces fit judged from either
    // side, and neither face excludes the other's prototype. Symmetric: Allowed(a, d, b) ==
    // Allowed(b, opposite(d), a).
    static bool Allowed(const Module& a, int direction, const Module& b);
    // The (module index, direction) pairs from which no module of the catalogue supports the
    // module; a catalogue with any cannot build maps.
    static std::vector<std::pair<int, int>> FindUnreachable(const ModuleData& catalogue);
};

#pragma once

#include <string>

class ModuleData;
class ModulePrototype;

// Authoring steps that turn a collection of prototypes into a catalogue: one module per distinct
// rotation, neighbour sets from the face rule, and the reachability check maps rely on. Main
// thread of an authoring tool; nothing here reads or changes the current catalogue.
class CatalogueBuilder
{
public:
    // Whether the prototype turned r1 quarter turns shows the same faces as turned r2: equal side
    // connectors with equal Flipped flags unless one face is symmetric, and top and bottom faces
    // that are invariant (a turned non-invariant one always differs).
    static bool SameRotatedFaces(const ModulePrototype& prototype, int r1, int r2);
    // Replaces data.Modules with the modules of every prototype under data.Prototypes (hierarchy
    // order, inactive objects included), rotations 0..3, skipping a rotation that shows the same
    // faces as an earlier kept one. The neighbour sets are left empty, sized for the new count.
    // The catalogue must not be current.
    static void CreateModules(ModuleData& data);
    // Sets every neighbour set by the face rule: n is in m.PossibleNeighbors[d] exactly when
    // m.Fits(d, n) and n.Fits(opposite of d, m). Run AfterLoad afterwards to use the catalogue.
    static void FillNeighbours(ModuleData& data);
    // The first module and direction from which no module admits it ("Module Tower R1 cannot be
    // reached from direction 4 (3i)"), or an empty text when every module is reachable.
    static std::string FindUnreachable(const ModuleData& data);
};

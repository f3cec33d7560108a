/*
 * Turns a collection of prototypes into numbered modules, one per kept rotation, and works out
 * which modules may stand next to each other. Build runs the steps in their required order:
 * CreateModules fixes the count and sizes the sets, FillNeighbours tests every pair, and AfterLoad
 * comes last. Allowed holds the whole neighbour rule, and FindUnreachable inspects the finished
 * sets for modules that some side can never connect.
 */
#include "catalogue/CatalogueBuilder.h"

#include "catalogue/ModulePrototype.h"
#include "catalogue/Orientations.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

namespace
{
// Compares prototypes by address, so excluding one prototype covers all of its rotations.
bool excludes(const FaceDetails& face, const ModulePrototype* other)
{
    return std::find(face.ExcludedNeighbours.begin(), face.ExcludedNeighbours.end(), other) !=
           face.ExcludedNeighbours.end();
}

// Rotation 0 is always kept, and each later one only if it matches none kept before. A shape that
// looks the same after a half turn but not after a quarter turn keeps 0 and 1.
std::vector<int> distinctRotations(ModulePrototype& prototype)
{
    std::vector<int> kept;
    for (int rotation = 0; rotation < 4; rotation++)
    {
        bool repeated = false;
        for (int earlier : kept)
            repeated = repeated || prototype.CompareRotatedVariants(earlier, rotation);
        if (!repeated)
            kept.push_back(rotation);
    }
    return kept;
}
} // namespace

void CatalogueBuilder::CreateModules(ModuleData& data, const RotationChooser& rotations)
{
    assert(!data.IsCurrent() && "replacing the modules of the current catalogue would leave it dangling");
    data.Modules.clear();
    if (!data.Prototypes)
        return;
    std::vector<std::pair<SceneObject*, int>> variants;
    for (ModulePrototype* prototype : data.Prototypes->GetComponentsInChildren<ModulePrototype>(true))
    {
        // A given chooser replaces the search for distinct rotations; its list is checked for
        // range but not for repeats.
        for (int rotation : rotations ? rotations(*prototype) : distinctRotations(*prototype))
        {
            if (rotation < 0 || rotation > 3)
                throw CatalogueError("prototype \"" + prototype->Object()->Name + "\": rotation " +
                                     std::to_string(rotation) + " is outside 0..3");
            variants.emplace_back(prototype->Object(), rotation);
        }
    }
    if (variants.size() > static_cast<size_t>(ModuleData::MAX_MODULES))
        throw CatalogueError("collection \"" + data.Prototypes->Name +
                             "\": " + ModuleData::TooManyModules(variants.size()));
    // Reserved up front: modules point at each other once the neighbour lists are built.
    data.Modules.reserve(variants.size());
    // The size before insertion becomes the module's index, so Index equals the position in
    // Modules. Neighbour sets use that number.
    for (auto [object, rotation] : variants)
        data.Modules.emplace_back(object, rotation, static_cast<int>(data.Modules.size()));
    // A separate pass, because the sets must be sized for the final number of modules.
    for (Module& module : data.Modules)
        for (ModuleSet& set : module.PossibleNeighbors)
            set = ModuleSet::Sized(static_cast<int>(data.Modules.size()));
}

// Tests every ordered pair in six directions, so the cost grows with the square of the count: 100
// modules mean 60,000 calls of Allowed. Each set is built afresh and replaces the old one.
void CatalogueBuilder::FillNeighbours(ModuleData& data)
{
    int count = static_cast<int>(data.Modules.size());
    for (Module& m : data.Modules)
        for (int d = 0; d < 6; d++)
        {
            ModuleSet set = ModuleSet::Sized(count);
            for (const Module& n : data.Modules)
                if (Allowed(m, d, n))
                    set.Add(n.Index);
            m.PossibleNeighbors[d] = std::move(set);
        }
}

std::unique_ptr<ModuleData> CatalogueBuilder::Build(std::shared_ptr<SceneObject> collection,
                                                    const RotationChooser& rotations)
{
    auto data = std::make_unique<ModuleData>();
    data->Prototypes = std::move(collection);
    CreateModules(*data, rotations);
    if (data->Modules.empty())
        throw CatalogueError("collection \"" + data->Prototypes->Name + "\": no prototype yields a module");
    FillNeighbours(*data);
    data->AfterLoad();
    return data;
}

// Each condition is applied from both sides, so the answer is the same when the modules swap
// places and the direction is reversed. That keeps the neighbour lists mutual.
bool CatalogueBuilder::Allowed(const Module& a, int direction, const Module& b)
{
    int opposite = Orientations::Opposite(direction);
    const FaceDetails& fa = a.GetFace(direction);
    const FaceDetails& fb = b.GetFace(opposite);
    // A face that enforces a walkable neighbour stands only against a walkable face (a stair's
    // foot against the street, never against a wall).
    if ((fa.EnforceWalkableNeighbor && !fb.Walkable) || (fb.EnforceWalkableNeighbor && !fa.Walkable))
        return false;
    return a.Fits(direction, b) && b.Fits(opposite, a) && !excludes(fa, b.Prototype) &&
           !excludes(fb, a.Prototype);
}

std::string CatalogueBuilder::FindUnreachable(const ModuleData& data)
{
    int count = static_cast<int>(data.Modules.size());
    // reached[d][k]: some module admits module k on its side opposite to d, so k can be reached
    // from direction d.
    std::vector<std::vector<bool>> reached(6, std::vector<bool>(count, false));
    for (const Module& n : data.Modules)
        for (int d = 0; d < 6; d++)
        {
            const ModuleSet& set = n.PossibleNeighbors[Orientations::Opposite(d)];
            // The second bound keeps the lookup within the words the set really has, in case it
            // was sized for fewer modules.
            for (int k = 0; k < count && k < set.WordCount() * ModuleSet::bitsPerItem; k++)
                if (set.Contains(k))
                    reached[d][k] = true;
        }
    // Reports only the first module and direction found, in module order; an empty result means
    // every module can be reached from all six directions.
    for (const Module& m : data.Modules)
        for (int d = 0; d < 6; d++)
            if (!reached[d][m.Index])
                return "Module " + m.Name + " cannot be reached from direction " + std::to_string(d) + " (" +
                       m.GetFace(d).ToString() + ")";
    return {};
}

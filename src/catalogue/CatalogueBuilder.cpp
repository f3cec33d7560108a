#include "catalogue/CatalogueBuilder.h"

#include "catalogue/ModulePrototype.h"
#include "catalogue/Orientations.h"
#include "engine/SceneObject.h"

#include <algorithm>
#include <string>

namespace
{
bool excludes(const FaceDetails& face, const ModulePrototype* other)
{
    return std::find(face.ExcludedNeighbours.begin(), face.ExcludedNeighbours.end(), other) !=
           face.ExcludedNeighbours.end();
}
} // namespace

std::unique_ptr<ModuleData> CatalogueBuilder::Build(std::shared_ptr<SceneObject> collection,
                                                    const RotationChooser& rotations)
{
    auto catalogue = std::make_unique<ModuleData>();
    catalogue->Prototypes = collection;
    std::vector<ModulePrototype*> prototypes = collection->GetComponentsInChildren<ModulePrototype>(false);

    std::vector<std::pair<SceneObject*, int>> variants;
    for (ModulePrototype* prototype : prototypes)
    {
        std::vector<int> chosen = rotations ? rotations(*prototype) : std::vector<int>{0, 1, 2, 3};
        for (int rotation : chosen)
        {
            if (rotation < 0 || rotation > 3)
                throw CatalogueError("prototype \"" + prototype->Object()->Name + "\": rotation " +
                                     std::to_string(rotation) + " is outside 0..3");
            variants.emplace_back(prototype->Object(), rotation);
        }
    }
    if (variants.empty())
        throw CatalogueError("collection \"" + collection->Name + "\": no prototype yields a module");

    const int n = static_cast<int>(variants.size());
    catalogue->Modules.reserve(n);
    for (int i = 0; i < n; i++)
        catalogue->Modules.emplace_back(variants[i].first, variants[i].second, i);
    for (Module& module : catalogue->Modules)
        for (int d = 0; d < 6; d++)
        {
            ModuleSet neighbours = ModuleSet::Sized(n);
            for (const Module& other : catalogue->Modules)
                if (Allowed(module, d, other))
                    neighbours.Add(other.Index);
            module.PossibleNeighbors[d] = std::move(neighbours);
        }
    catalogue->AfterLoad();
    return catalogue;
}

bool CatalogueBuilder::Allowed(const Module& a, int direction, const Module& b)
{
    int opposite = Orientations::Opposite(direction);
    return a.Fits(direction, b) && b.Fits(opposite, a) && !excludes(a.GetFace(direction), b.Prototype) &&
           !excludes(b.GetFace(opposite), a.Prototype);
}

std::vector<std::pair<int, int>> CatalogueBuilder::FindUnreachable(const ModuleData& catalogue)
{
    std::vector<std::pair<int, int>> unreachable;
    const int n = static_cast<int>(catalogue.Modules.size());
    for (const Module& m : catalogue.Modules)
        for (int d = 0; d < 6; d++)
        {
            int opposite = Orientations::Opposite(d);
            bool reached = false;
            for (const Module& other : catalogue.Modules)
            {
                const ModuleSet& set = other.PossibleNeighbors[opposite];
                if (m.Index < set.WordCount() * 64 && m.Index < n && set.Contains(m.Index))
                {
                    reached = true;
                    break;
                }
            }
            if (!reached)
                unreachable.emplace_back(m.Index, d);
        }
    return unreachable;
}

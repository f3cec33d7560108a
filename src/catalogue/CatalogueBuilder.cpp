#include "catalogue/CatalogueBuilder.h"

#include "catalogue/ModuleData.h"
#include "catalogue/Orientations.h"
#include "engine/SceneObject.h"

#include <cassert>
#include <vector>

bool CatalogueBuilder::SameRotatedFaces(const ModulePrototype& prototype, int r1, int r2)
{
    // A top or bottom face that is not invariant is turned with the module, so two different
    // rotations never show it alike.
    if ((r1 - r2) % 4 != 0 && (!prototype.Up.Invariant || !prototype.Down.Invariant))
        return false;
    auto faces = prototype.Faces();
    for (int d : Orientations::HorizontalDirections)
    {
        const auto& a = static_cast<const HorizontalFaceDetails&>(*faces[Orientations::Rotate(d, r1)]);
        const auto& b = static_cast<const HorizontalFaceDetails&>(*faces[Orientations::Rotate(d, r2)]);
        if (a.Connector != b.Connector)
            return false;
        if (!a.Symmetric && !b.Symmetric && a.Flipped != b.Flipped)
            return false;
    }
    return true;
}

void CatalogueBuilder::CreateModules(ModuleData& data)
{
    assert(!data.IsCurrent() && "replacing the modules of the current catalogue would leave it dangling");
    data.Modules.clear();
    if (!data.Prototypes)
        return;
    std::vector<std::pair<SceneObject*, int>> variants;
    for (ModulePrototype* prototype : data.Prototypes->GetComponentsInChildren<ModulePrototype>(true))
    {
        std::vector<int> kept;
        for (int rotation = 0; rotation < 4; rotation++)
        {
            bool repeated = false;
            for (int earlier : kept)
                repeated = repeated || SameRotatedFaces(*prototype, earlier, rotation);
            if (!repeated)
            {
                kept.push_back(rotation);
                variants.emplace_back(prototype->Object(), rotation);
            }
        }
    }
    // Reserved up front: modules point at each other once the neighbour lists are built.
    data.Modules.reserve(variants.size());
    for (auto [object, rotation] : variants)
        data.Modules.emplace_back(object, rotation, static_cast<int>(data.Modules.size()));
    for (Module& module : data.Modules)
        for (ModuleSet& set : module.PossibleNeighbors)
            set = ModuleSet::Sized(static_cast<int>(data.Modules.size()));
}

void CatalogueBuilder::FillNeighbours(ModuleData& data)
{
    int count = static_cast<int>(data.Modules.size());
    for (Module& m : data.Modules)
        for (int d = 0; d < 6; d++)
        {
            ModuleSet set = ModuleSet::Sized(count);
            for (const Module& n : data.Modules)
                if (m.Fits(d, n) && n.Fits(Orientations::Opposite(d), m))
                    set.Add(n.Index);
            m.PossibleNeighbors[d] = std::move(set);
        }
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
            for (int k = 0; k < count && k < set.WordCount() * ModuleSet::bitsPerItem; k++)
                if (set.Contains(k))
                    reached[d][k] = true;
        }
    for (const Module& m : data.Modules)
        for (int d = 0; d < 6; d++)
            if (!reached[d][m.Index])
                return "Module " + m.Name + " cannot be reached from direction " + std::to_string(d) + " (" +
                       m.GetFace(d).ToString() + ")";
    return {};
}

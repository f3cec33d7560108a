#include "TestCatalogue.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/ModulePrototype.h"
#include "engine/scene/SceneObject.h"

#include <map>
#include <random>
#include <stdexcept>

namespace TestCatalogue
{
std::unique_ptr<ModuleData> Make(const std::vector<Prototype>& prototypes)
{
    auto collection = SceneObject::Create("Prototypes");
    std::map<const ModulePrototype*, std::vector<int>> rotations;
    for (const Prototype& wanted : prototypes)
    {
        SceneObject* object = collection->CreateChild(wanted.Name);
        auto* prototype = object->AddComponent<ModulePrototype>();
        prototype->Probability = wanted.Probability;
        auto faces = prototype->Faces();
        for (int d = 0; d < 6; d++)
        {
            const Face& face = wanted.Faces[d];
            faces[d]->Connector = face.Connector;
            faces[d]->Walkable = face.Walkable;
            if (auto* side = dynamic_cast<HorizontalFaceDetails*>(faces[d]))
            {
                side->Symmetric = face.Symmetric;
                side->Flipped = face.Flipped;
            }
            else
            {
                auto* vertical = static_cast<VerticalFaceDetails*>(faces[d]);
                vertical->Invariant = face.Invariant;
                vertical->Rotation = face.Rotation;
            }
        }
        rotations[prototype] = wanted.Rotations;
    }
    return CatalogueBuilder::Build(collection, [&](const ModulePrototype& p) { return rotations.at(&p); });
}

namespace
{
std::vector<Prototype> randomPrototypes(int moduleCount, std::mt19937_64& random, int kinds)
{
    std::vector<Prototype> prototypes;
    Prototype air;
    air.Name = "Air";
    // Open air is the commonest block, as in a city; it also keeps random catalogues solvable.
    air.Probability = 3.0f;
    air.Rotations.clear();
    for (int r = 0; r < std::min(moduleCount, 4); r++)
        air.Rotations.push_back(r);
    prototypes.push_back(air);
    int remaining = moduleCount - static_cast<int>(prototypes[0].Rotations.size());

    auto chance = [&](double p)
    {
        return std::uniform_real_distribution<double>(0, 1)(random) < p;
    };
    auto pick = [&](int lo, int hi)
    {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    // Odd side kinds are mirror-symmetric shapes, even kinds come in a plain and a flipped form.
    // Odd side kinds are mirror-symmetric shapes, even ones come in a plain and a flipped form;
    // odd top/bottom kinds look the same under turns, even ones are turned. Blocks with any
    // asymmetric or turned face get all four rotations, so that each face can meet its partner.
    while (remaining > 0)
    {
        Prototype p;
        p.Name = "Block" + std::to_string(prototypes.size());
        p.Probability = static_cast<float>(pick(1, 8)) / 4.0f;
        const int count = std::min(remaining, pick(1, 4));
        const bool plainShape = count < 4;
        for (int d = 0; d < 6; d++)
        {
            Face& face = p.Faces[d];
            bool vertical = d == 1 || d == 4;
            if (chance(0.45))
                continue; // open air on this face
            int connector = pick(1, kinds);
            if (plainShape && connector % 2 == 0)
                connector = connector - 1;
            if (vertical)
            {
                face.Connector = kinds + connector;
                face.Invariant = connector % 2 == 1;
                face.Rotation = face.Invariant ? 0 : pick(0, 3);
            }
            else
            {
                face.Connector = connector;
                face.Symmetric = connector % 2 == 1;
                face.Flipped = !face.Symmetric && chance(0.5);
            }
            face.Walkable = chance(0.5);
        }
        p.Rotations.clear();
        for (int r = 0; r < count; r++)
            p.Rotations.push_back(r);
        remaining -= count;
        prototypes.push_back(p);
    }

    // Make every connector joinable: a top connector needs a bottom face that has it and back,
    // a flipped side kind needs both of its forms.
    for (int pass = 0; pass < 4; pass++)
    {
        std::map<int, int> tops, bottoms, plain, flipped;
        for (const Prototype& p : prototypes)
        {
            tops[p.Faces[4].Connector]++;
            bottoms[p.Faces[1].Connector]++;
            for (int d : {0, 2, 3, 5})
                (p.Faces[d].Flipped ? flipped : plain)[p.Faces[d].Connector]++;
        }
        auto some = [&]() -> Prototype&
        {
            return prototypes[pick(1, static_cast<int>(prototypes.size()) - 1)];
        };
        if (prototypes.size() < 2)
            break;
        auto verticalFace = [&](int connector)
        {
            bool invariant = connector == 0 || (connector - kinds) % 2 == 1;
            return Face{
                .Connector = connector, .Invariant = invariant, .Rotation = invariant ? 0 : pick(0, 3)};
        };
        for (auto [connector, uses] : tops)
            if (!bottoms.contains(connector))
                some().Faces[1] = verticalFace(connector);
        for (auto [connector, uses] : bottoms)
            if (!tops.contains(connector))
                some().Faces[4] = verticalFace(connector);
        for (auto [connector, uses] : plain)
            if (connector % 2 == 0 && connector != 0 && !flipped.contains(connector))
                for (int d : {0, 2, 3, 5})
                    if (Face& face = some().Faces[d]; face.Connector == connector || face.Connector == 0)
                    {
                        face = Face{.Connector = connector, .Symmetric = false, .Flipped = true};
                        break;
                    }
    }
    return prototypes;
}
} // namespace

std::unique_ptr<ModuleData> Random(int moduleCount, uint64_t seed, int kinds)
{
    std::mt19937_64 random(seed);
    for (int attempt = 0; attempt < 1000; attempt++)
    {
        auto catalogue = Make(randomPrototypes(moduleCount, random, kinds));
        if (CatalogueBuilder::FindUnreachable(*catalogue).empty())
            return catalogue;
    }
    throw std::runtime_error("no reachable random catalogue found");
}
} // namespace TestCatalogue

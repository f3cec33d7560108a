#include "catalogue/CatalogueBuilder.h"

#include "CatalogueFixtures.h"
#include "catalogue/Orientations.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace
{
std::vector<std::string> moduleNames(const ModuleData& data)
{
    std::vector<std::string> names;
    for (const Module& m : data.Modules)
        names.push_back(m.Name);
    return names;
}

// Neighbour sets follow the face rule (minus excluded neighbours, and a face that enforces a
// walkable neighbour only against a walkable face) and are mutual: n beside m in d exactly when m beside n in
// the opposite direction.
void expectFaceRule(const ModuleData& data)
{
    for (const Module& m : data.Modules)
        for (const Module& n : data.Modules)
            for (int d = 0; d < 6; d++)
            {
                const int o = Orientations::Opposite(d);
                const auto& mine = m.GetFace(d).ExcludedNeighbours;
                const auto& theirs = n.GetFace(o).ExcludedNeighbours;
                bool excluded = std::find(mine.begin(), mine.end(), n.Prototype) != mine.end() ||
                                std::find(theirs.begin(), theirs.end(), m.Prototype) != theirs.end();
                const FaceDetails& fm = m.GetFace(d);
                const FaceDetails& fn = n.GetFace(o);
                bool walkable = !(fm.EnforceWalkableNeighbor && !fn.Walkable) &&
                                !(fn.EnforceWalkableNeighbor && !fm.Walkable);
                bool fits = m.Fits(d, n) && n.Fits(o, m) && !excluded && walkable;
                ASSERT_EQ(m.PossibleNeighbors[d].Contains(n.Index), fits)
                    << m.Name << " " << d << " " << n.Name;
                ASSERT_EQ(n.PossibleNeighbors[Orientations::Opposite(d)].Contains(m.Index), fits);
            }
}

TEST(CatalogueBuilder, KeepsOnlyDistinctRotations)
{
    auto data = std::make_unique<ModuleData>();
    data->Prototypes = SceneObject::Create("Prototypes");
    auto add = [&](const std::string& name) -> ModulePrototype&
    {
        auto& p = *data->Prototypes->CreateChild(name)->AddComponent<ModulePrototype>();
        for (HorizontalFaceDetails* f : {&p.Left, &p.Back, &p.Right, &p.Forward})
        {
            f->Connector = 1;
            f->Symmetric = true;
        }
        p.Up.Invariant = p.Down.Invariant = true;
        return p;
    };
    add("Block");
    ModulePrototype& corner = add("Corner");
    corner.Left.Connector = corner.Back.Connector = 2;
    ModulePrototype& corridor = add("Corridor");
    corridor.Left.Connector = corridor.Right.Connector = 2;
    // Opposite sides of one connector in the two forms: a half turn swaps them, so it differs.
    ModulePrototype& handed = add("Handed");
    handed.Left.Connector = handed.Right.Connector = 3;
    handed.Left.Symmetric = handed.Right.Symmetric = false;
    handed.Right.Flipped = true;
    // The same, with both in one form: a half turn shows the same faces.
    ModulePrototype& sameHand = add("SameHand");
    sameHand.Left.Connector = sameHand.Right.Connector = 3;
    sameHand.Left.Symmetric = sameHand.Right.Symmetric = false;
    // A turned top face makes every rotation distinct.
    ModulePrototype& turnedTop = add("TurnedTop");
    turnedTop.Up.Invariant = false;
    turnedTop.Up.Rotation = 2;
    // Hidden objects still carry prototypes of the catalogue.
    data->Prototypes->FindChild("TurnedTop")->SetActive(false);

    CatalogueBuilder::CreateModules(*data);
    EXPECT_EQ(moduleNames(*data),
              (std::vector<std::string>{"Block R0", "Corner R0", "Corner R1", "Corner R2", "Corner R3",
                                        "Corridor R0", "Corridor R1", "Handed R0", "Handed R1", "Handed R2",
                                        "Handed R3", "SameHand R0", "SameHand R1", "TurnedTop R0",
                                        "TurnedTop R1", "TurnedTop R2", "TurnedTop R3"}));
    for (size_t i = 0; i < data->Modules.size(); i++)
    {
        EXPECT_EQ(data->Modules[i].Index, static_cast<int>(i));
        EXPECT_EQ(data->Modules[i].PossibleNeighbors[0].WordCount(), 1);
    }
    EXPECT_TRUE(corridor.CompareRotatedVariants(1, 3));
    EXPECT_FALSE(corner.CompareRotatedVariants(0, 2));
}

TEST(CatalogueBuilder, RefusesMoreModulesThanSixteenBitIndicesHold)
{
    // 8192 prototypes in four rotations make 32768 modules, one more than the solver can index.
    auto collection = SceneObject::Create("Many");
    for (int i = 0; i < 8192; i++)
        collection->CreateChild("P" + std::to_string(i))->AddComponent<ModulePrototype>();
    auto allFour = [](const ModulePrototype&)
    {
        return std::vector<int>{0, 1, 2, 3};
    };
    try
    {
        CatalogueBuilder::Build(collection, allFour);
        ADD_FAILURE() << "built";
    }
    catch (const CatalogueError& error)
    {
        EXPECT_STREQ(error.what(), "collection \"Many\": 32768 modules, but a catalogue holds at most 32767 "
                                   "(support counts and neighbour indices are 16-bit)");
    }
}

TEST(CatalogueBuilder, NeighbourSetsFollowTheFaceRule)
{
    // Not current: only membership by index is asked, which needs no current catalogue.
    auto data = TestCatalogue::Small();
    expectFaceRule(*data);
    // Spot checks by hand: ramps join left to right only in the one-handed pair, and a tower
    // stacks on the tower turned one quarter less.
    const Module& ramp0 = data->Modules[2];
    const Module& tower0 = data->Modules[6];
    EXPECT_TRUE(ramp0.PossibleNeighbors[Orientations::RIGHT].Contains(2));
    EXPECT_FALSE(ramp0.PossibleNeighbors[Orientations::RIGHT].Contains(4));
    for (int k = 0; k < 10; k++)
        EXPECT_EQ(tower0.PossibleNeighbors[Orientations::UP].Contains(k), k == 7) << k;
}

TEST(CatalogueBuilder, FindUnreachableNamesModuleAndDirection)
{
    auto data = TestCatalogue::Uniform(3);
    EXPECT_EQ(CatalogueBuilder::FindUnreachable(*data), "");
    // Nobody admits module 2 from above any more.
    for (Module& m : data->Modules)
        m.PossibleNeighbors[Orientations::DOWN].Remove(2);
    EXPECT_EQ(CatalogueBuilder::FindUnreachable(*data),
              "Module P2 R0 cannot be reached from direction 4 (1i)");
}

TEST(CatalogueBuilder, EnforceWalkableNeighborAdmitsOnlyWalkableFaces)
{
    // A stair foot (enforcing) against a street (walkable) and a wall (not walkable), all on one
    // connector; the rule holds from either side.
    auto data = std::make_unique<ModuleData>();
    data->Prototypes = SceneObject::Create("Prototypes");
    for (const char* name : {"Stairs", "Street", "Wall"})
    {
        auto& p = *data->Prototypes->CreateChild(name)->AddComponent<ModulePrototype>();
        for (FaceDetails* f : p.Faces())
            f->Connector = 1;
        for (HorizontalFaceDetails* f : {&p.Left, &p.Back, &p.Right, &p.Forward})
            f->Symmetric = true;
        p.Up.Invariant = p.Down.Invariant = true;
        p.Left.Walkable = p.Right.Walkable = std::string(name) != "Wall";
    }
    data->Prototypes->FindChild("Stairs")->GetComponent<ModulePrototype>()->Right.EnforceWalkableNeighbor =
        true;
    CatalogueBuilder::CreateModules(*data, [](const ModulePrototype&) { return std::vector<int>{0}; });
    CatalogueBuilder::FillNeighbours(*data);
    const Module &stairs = data->Modules[0], &street = data->Modules[1], &wall = data->Modules[2];
    EXPECT_TRUE(stairs.PossibleNeighbors[Orientations::RIGHT].Contains(street.Index));
    EXPECT_FALSE(stairs.PossibleNeighbors[Orientations::RIGHT].Contains(wall.Index));
    EXPECT_FALSE(wall.PossibleNeighbors[Orientations::LEFT].Contains(stairs.Index));
    // Only the enforcing face is restricted: the stairs' other side may touch the wall.
    EXPECT_TRUE(stairs.PossibleNeighbors[Orientations::LEFT].Contains(wall.Index));
    expectFaceRule(*data);
}

TEST(BundledCatalogue, LoadsAndServesEveryModuleFromEveryDirection)
{
    auto data = ModuleData::Load(std::filesystem::path(EC_SOURCE_DIR) / "assets" / "catalogue.json");
    EXPECT_GE(data->Modules.size(), 120u);
    EXPECT_GE(data->Prototypes->GetChildren().size(), 40u);
    EXPECT_EQ(CatalogueBuilder::FindUnreachable(*data), "");
    expectFaceRule(*data);

    // The city's boundary rules (docs/block-kit.md): only the bottom layer's blocks (and the solid
    // rock under them) show connector 5 below; the top layer's connector 0 above is open sky.
    std::set<std::string> groundUnderside, openTop;
    for (const Module& m : data->Modules)
    {
        if (m.Fits(Orientations::DOWN, 5))
            groundUnderside.insert(m.Template->Name);
        if (m.Fits(Orientations::UP, 0))
            openTop.insert(m.Template->Name);
    }
    for (const char* name : {"Street", "Road", "Park", "Stairs", "Shop Corner", "Kiosk"})
        EXPECT_TRUE(groundUnderside.contains(name)) << name;
    for (const char* name : {"Air", "Office Corner", "Roof", "Walkway", "Pillar", "Solid", "Bedrock"})
        EXPECT_FALSE(groundUnderside.contains(name)) << name;
    for (const char* name : {"Air", "Roof Corner", "Walkway", "Street"})
        EXPECT_TRUE(openTop.contains(name)) << name;
    for (const char* name : {"Office Corner", "Shop Corner", "Pillar", "Stairs", "Solid"})
        EXPECT_FALSE(openTop.contains(name)) << name;
    const auto* air = data->Prototypes->FindChild("Air")->GetComponent<ModulePrototype>();
    EXPECT_FALSE(air->Spawn);
    // The closed wall between rooms is connector 1, and so are the floor and ceiling panels.
    const auto* wall = data->Prototypes->FindChild("Room Wall")->GetComponent<ModulePrototype>();
    EXPECT_TRUE(wall->IsInterior);
    EXPECT_EQ(wall->Right.Connector, 1);
    EXPECT_EQ(wall->Up.Connector, 1);
}
} // namespace

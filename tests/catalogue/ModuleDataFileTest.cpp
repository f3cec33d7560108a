/*
 * Pins down the JSON form of a module catalogue: what Save writes, Load must read back field for
 * field, and input that breaks a rule must raise CatalogueError. Round-trip tests pass catalogues
 * through a temporary directory and compare them as text or with expectSameCatalogue. Refusal
 * tests damage a valid document, by table rows or by walking its values, and check the outcome.
 * The current catalogue is state shared through ModuleData: a successful Load replaces it, a
 * refused one must not, so those tests keep a Uniform catalogue alive and look at it after a
 * refusal.
 */
#include "CatalogueFixtures.h"
#include "catalogue/CatalogueBuilder.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
using TestCatalogue::Fixture;
using TestCatalogue::TempDir;
using ::testing::HasSubstr;

namespace
{
// A missing holder gives an empty string, so a prototype without a MeshHolder compares equal to
// one whose holder has an empty Source. LoadBuildsTemplatesAndMakesTheCatalogueCurrent checks
// separately that Air has no holder.
std::string meshOf(const ModulePrototype& p)
{
    const auto* holder = p.Object()->GetComponent<MeshHolder>();
    return holder ? holder->Source : "";
}

// Names stand in for the pointers because each catalogue owns its own prototype objects, so equal
// lists never share addresses across two catalogues. Order and repeats are kept and therefore
// compared as well.
std::vector<std::string> excludedNames(const FaceDetails& face)
{
    std::vector<std::string> names;
    for (const ModulePrototype* p : face.ExcludedNeighbours)
        names.push_back(p->Object()->Name);
    return names;
}

// Field by field: every stored field of two catalogues agrees.
void expectSameCatalogue(const ModuleData& a, const ModuleData& b)
{
    // Prototypes are paired by position, so a different hierarchy order counts as a difference
    // even when the same prototypes are present.
    auto pa = a.Prototypes->GetComponentsInChildren<ModulePrototype>(true);
    auto pb = b.Prototypes->GetComponentsInChildren<ModulePrototype>(true);
    // This must be fatal, since the loop indexes pb with the size of pa. A fatal failure leaves
    // only this helper; the calling test carries on.
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); i++)
    {
        const ModulePrototype& x = *pa[i];
        const ModulePrototype& y = *pb[i];
        SCOPED_TRACE(x.Object()->Name);
        EXPECT_EQ(x.Object()->Name, y.Object()->Name);
        // Compared exactly rather than with a tolerance: the decimal text in the file has to bring
        // back the very same float.
        EXPECT_EQ(x.Probability, y.Probability);
        EXPECT_EQ(x.Spawn, y.Spawn);
        EXPECT_EQ(x.IsInterior, y.IsInterior);
        EXPECT_EQ(meshOf(x), meshOf(y));
        auto fx = x.Faces();
        auto fy = y.Faces();
        for (int d = 0; d < 6; d++)
        {
            EXPECT_EQ(fx[d]->ToString(), fy[d]->ToString()) << "face " << d;
            EXPECT_EQ(fx[d]->Walkable, fy[d]->Walkable) << "face " << d;
            EXPECT_EQ(fx[d]->IsOcclusionPortal, fy[d]->IsOcclusionPortal) << "face " << d;
            EXPECT_EQ(fx[d]->EnforceWalkableNeighbor, fy[d]->EnforceWalkableNeighbor) << "face " << d;
            EXPECT_EQ(excludedNames(*fx[d]), excludedNames(*fy[d])) << "face " << d;
            // Only the second catalogue is checked, which makes the arguments unequal: pass the
            // loaded catalogue as b. Loading is expected to leave fingerprints uncomputed.
            EXPECT_EQ(fy[d]->Fingerprint, nullptr);
        }
        // ToString hides the flags that do not show, so the flags are compared too.
        EXPECT_EQ(x.Left.Flipped, y.Left.Flipped);
        EXPECT_EQ(x.Right.Flipped, y.Right.Flipped);
        EXPECT_EQ(x.Up.Rotation, y.Up.Rotation);
        EXPECT_EQ(x.Down.Rotation, y.Down.Rotation);
    }
    ASSERT_EQ(a.Modules.size(), b.Modules.size());
    for (size_t i = 0; i < a.Modules.size(); i++)
    {
        const Module& x = a.Modules[i];
        const Module& y = b.Modules[i];
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(x.Template->Name, y.Template->Name);
        // Within b itself, the prototype pointer must be the component on the module's own
        // template, not a copy or an object of the other catalogue.
        EXPECT_EQ(y.Prototype, y.Template->GetComponent<ModulePrototype>());
        EXPECT_EQ(x.Rotation, y.Rotation);
        EXPECT_EQ(x.Index, y.Index);
        // Also exact, so a loaded module must arrive at the same value as one built in memory,
        // without rounding differences.
        EXPECT_EQ(x.PLogP, y.PLogP);
        for (int d = 0; d < 6; d++)
            EXPECT_EQ(x.PossibleNeighbors[d].ToWords(), y.PossibleNeighbors[d].ToWords())
                << x.Name << " " << d;
    }
}

TEST(CatalogueFile, FixtureIsTheSmallCatalogueSaved)
{
    // The fixture holds the neighbour sets of the face rule, in the saver's exact layout.
    TempDir dir;
    // The comparison is on whole texts, so key order, indentation and number formatting all count.
    // A deliberate change to the saver's layout or to Small() means small.json has to change with
    // it.
    auto built = TestCatalogue::Small();
    built->Save(dir / "small.json");
    EXPECT_EQ(TestCatalogue::ReadText(dir / "small.json"), TestCatalogue::ReadText(Fixture("small.json")));
}

TEST(CatalogueFile, LoadBuildsTemplatesAndMakesTheCatalogueCurrent)
{
    // The returned pointer has to be held: the checks below use the objects it owns. Both checks
    // of the current catalogue come before Small() builds another one, so they see the state that
    // Load left.
    auto data = ModuleData::Load(Fixture("small.json"));
    ASSERT_TRUE(data->IsCurrent());
    EXPECT_EQ(ModuleData::Current().size(), 10u);
    expectSameCatalogue(*TestCatalogue::Small(), *data);

    ASSERT_EQ(data->Prototypes->GetChildren().size(), 4u);
    SceneObject* tower = data->Prototypes->FindChild("Tower");
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->GetComponent<MeshHolder>()->Source, "meshes/tower.obj");
    // Loading records where the mesh comes from but does not read it, so the fixture needs no mesh
    // files beside it.
    EXPECT_EQ(tower->GetComponent<MeshHolder>()->Mesh, nullptr);
    EXPECT_EQ(data->Prototypes->FindChild("Air")->GetComponent<MeshHolder>(), nullptr);
    const auto* prototype = tower->GetComponent<ModulePrototype>();
    EXPECT_FLOAT_EQ(prototype->Probability, 0.1f);
    EXPECT_TRUE(prototype->IsInterior);
    // Names in the file are resolved to prototypes of the same loaded collection. FindChild looks
    // in that collection again, so equal pointers prove the link does not lead elsewhere.
    EXPECT_EQ(prototype->Forward.ExcludedNeighbours[0],
              data->Prototypes->FindChild("Ramp")->GetComponent<ModulePrototype>());

    // PossibleNeighborsArray repeats the bit set as a list of module pointers. Equal counts,
    // membership of each entry and strictly rising indices together prove that the list holds
    // exactly the set's members, once each and in index order.
    for (const Module& m : data->Modules)
        for (int d = 0; d < 6; d++)
        {
            const auto& list = m.PossibleNeighborsArray[d];
            ASSERT_EQ(static_cast<int>(list.size()), m.PossibleNeighbors[d].Count());
            for (size_t k = 0; k < list.size(); k++)
            {
                EXPECT_TRUE(m.PossibleNeighbors[d].Contains(*list[k]));
                // The entries point into the Modules vector itself, so growing or reordering that
                // vector after loading would leave them dangling or wrong.
                EXPECT_EQ(list[k], &data->Modules[list[k]->Index]);
                if (k > 0)
                {
                    EXPECT_LT(list[k - 1]->Index, list[k]->Index);
                }
            }
        }
}

TEST(CatalogueFile, SaveOfALoadedCatalogueIsByteIdentical)
{
    TempDir dir;
    // Saving the same object twice shows that Save does not alter what it writes. Loading the
    // first result and saving again shows that nothing drifts over a second generation.
    auto first = ModuleData::Load(Fixture("small.json"));
    first->Save(dir / "a.json");
    first->Save(dir / "b.json");
    auto second = ModuleData::Load(dir / "a.json");
    second->Save(dir / "c.json");
    std::string original = TestCatalogue::ReadText(Fixture("small.json"));
    EXPECT_EQ(TestCatalogue::ReadText(dir / "a.json"), original);
    EXPECT_EQ(TestCatalogue::ReadText(dir / "b.json"), original);
    EXPECT_EQ(TestCatalogue::ReadText(dir / "c.json"), original);
    expectSameCatalogue(*first, *second);
    // The name is the target path with .tmp appended; a completed save must not leave such a file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.json.tmp"));
}

TEST(CatalogueFile, WordBoundarySizesRoundTrip)
{
    // Neighbour sets are stored in 64-bit words. 63 leaves one bit of a word unused, 64 fills it,
    // 65 needs a second word for a single bit, 128 fills two words and 129 starts a third.
    for (int n : {63, 64, 65, 128, 129})
    {
        SCOPED_TRACE("N = " + std::to_string(n));
        TempDir dir;
        // Each prototype gets its own probability, 0.1 for the first and 0.2 for the second, so
        // swapped prototypes would show. Values such as 0.1 have no exact binary form, which puts
        // the float-to-text conversion to the test too.
        auto built = TestCatalogue::Uniform(n, [](int i) { return 0.1f * static_cast<float>(i + 1); });
        // A gap in the last word and in bit 63 of the first, so signed and tail words are exercised.
        for (int d = 0; d < 6; d++)
            built->Modules[0].PossibleNeighbors[d].Remove(d == 0 ? 63 % n : n - 1);
        // By now direction 0 of module 0 lacks bit 63 % n and the other directions lack bit n - 1.
        // For n = 65 those are bits 63 and 64, on either side of the word boundary; for n = 63 the
        // remainder is 0, so the first bit goes instead.
        built->Save(dir / "n.json");
        auto loaded = ModuleData::Load(dir / "n.json");
        expectSameCatalogue(*built, *loaded);
        for (const Module& m : loaded->Modules)
            for (int d = 0; d < 6; d++)
                ASSERT_EQ(static_cast<int>(m.PossibleNeighborsArray[d].size()),
                          m.PossibleNeighbors[d].Count())
                    << m.Name << " " << d;
        // Module 1 was left untouched, so its list must name all n modules.
        EXPECT_EQ(loaded->Modules[1].PossibleNeighborsArray[0].size(), static_cast<size_t>(n));
        // Direction 1 of module 0 lost one bit, so exactly one module is absent from its list.
        EXPECT_EQ(loaded->Modules[0].PossibleNeighborsArray[1].size(), static_cast<size_t>(n - 1));
    }
}

TEST(CatalogueFile, SaveFindsPrototypesOutsideTheCollection)
{
    // Templates owned elsewhere (no collection object): the modules' prototypes are written in
    // order of first use.
    TempDir dir;
    // The templates belong to this catalogue and loose only refers to them, so it has to stay
    // alive until loose has been saved.
    auto small = TestCatalogue::Small();
    // Only the bit sets are copied over below, not PossibleNeighborsArray, so the saved sets have
    // to come from the bits.
    ModuleData loose;
    for (const Module& m : small->Modules)
        loose.Modules.emplace_back(m.Template, m.Rotation, m.Index).PossibleNeighbors = m.PossibleNeighbors;
    loose.Save(dir / "loose.json");
    // The text can equal the fixture because the modules of Small() first mention their prototypes
    // in the same order as the collection lists them.
    EXPECT_EQ(TestCatalogue::ReadText(dir / "loose.json"), TestCatalogue::ReadText(Fixture("small.json")));
}

TEST(CatalogueFile, SaveClearsTailBits)
{
    TempDir dir;
    auto built = TestCatalogue::Uniform(3);
    // A set built from true has ones in its whole word, also in positions where a catalogue of
    // three modules has no module.
    for (ModuleSet& set : built->Modules[0].PossibleNeighbors)
        set = ModuleSet(true);
    // States the premise: without stray bits above bit 2 the rest of the test would prove nothing.
    ASSERT_EQ(built->Modules[0].PossibleNeighbors[0].Words()[0], ~uint64_t{0});
    built->Save(dir / "c.json");
    auto loaded = ModuleData::Load(dir / "c.json");
    // Three modules occupy bits 0 to 2, so the word read back must be 1 + 2 + 4 = 7. Had Save
    // written all ones, Load would have refused the file for naming module 3.
    EXPECT_EQ(loaded->Modules[0].PossibleNeighbors[0].ToWords(), std::vector<int64_t>{7});
    EXPECT_TRUE(loaded->Modules[0].PossibleNeighbors[0].Full());
}

// One row per fault: how to break the valid fixture and what the error must say.
struct BadInput
{
    // Shown through SCOPED_TRACE, so a failure names its row.
    const char* name;
    // Receives a fresh copy of the fixture, so rows do not depend on each other or on their order.
    std::function<void(Json&)> mutate;
    // Each text must occur somewhere in the message. A row with two texts leaves the wording
    // between them open.
    std::vector<std::string> expected;
};

// Returns a reference into the document, so assigning to or erasing from the result changes the
// document itself. The index must exist, as must the Modules array.
Json& module(Json& json, int i)
{
    return json["Modules"][i];
}
Json& prototype(Json& json, int i)
{
    return json["Prototypes"][i];
}

// The rows rely on the fixture's order. Prototypes 0 to 3 are Air, Ground, Ramp and Tower; modules
// 0 to 4 are Air R0, Ground R0, Ramp R0, Ramp R1 and Ramp R2. Inserting anything ahead of these in
// small.json shifts the positions and names that the messages quote.
const std::vector<BadInput>& badInputs()
{
    // Several values sit just past a limit. With ten modules the highest bit is 9, so 1 << 10
    // names module 10, and -1 sets every bit, of which 10 is the first without a module. 1e300 is
    // too large for a float, while 1e-60 is positive as a double but becomes zero as a float, so
    // the check has to hold after narrowing.
    static const std::vector<BadInput> rows = {
        {"top level is an array",
         [](Json& j) { j = Json::array(); },
         {"small.json: expected a JSON object at the top level, found an array"}},
        {"no format version", [](Json& j) { j.erase("FormatVersion"); }, {"missing field \"FormatVersion\""}},
        {"future format version",
         [](Json& j) { j["FormatVersion"] = 2; },
         {"field \"FormatVersion\": unsupported format version 2"}},
        {"prototypes not an array",
         [](Json& j) { j["Prototypes"] = Json::object(); },
         {"field \"Prototypes\": expected an array, found an object"}},
        {"prototype not an object",
         [](Json& j) { prototype(j, 1) = 5; },
         {"prototype at position 1: expected an object, found 5"}},
        {"prototype without name",
         [](Json& j) { prototype(j, 2).erase("Name"); },
         {"prototype at position 2: missing field \"Name\""}},
        {"empty prototype name",
         [](Json& j) { prototype(j, 2)["Name"] = ""; },
         {"prototype at position 2: field \"Name\": must not be empty"}},
        {"duplicate prototype name",
         [](Json& j) { prototype(j, 3)["Name"] = "Ramp"; },
         {"prototype at position 3: field \"Name\": duplicate prototype name \"Ramp\", first at position 2"}},
        {"missing Spawn",
         [](Json& j) { prototype(j, 0).erase("Spawn"); },
         {"prototype \"Air\": missing field \"Spawn\""}},
        {"Spawn is a string",
         [](Json& j) { prototype(j, 0)["Spawn"] = "yes"; },
         {"prototype \"Air\": field \"Spawn\": expected true or false, found \"yes\""}},
        {"IsInterior is a number",
         [](Json& j) { prototype(j, 3)["IsInterior"] = 1; },
         {"prototype \"Tower\": field \"IsInterior\": expected true or false, found 1"}},
        {"Mesh is null",
         [](Json& j) { prototype(j, 1)["Mesh"] = nullptr; },
         {"prototype \"Ground\": field \"Mesh\": expected a string, found null"}},
        {"zero probability",
         [](Json& j) { prototype(j, 1)["Probability"] = 0; },
         {"prototype \"Ground\": field \"Probability\": must be a positive finite number", "found 0"}},
        {"negative probability",
         [](Json& j) { prototype(j, 1)["Probability"] = -0.5; },
         {"field \"Probability\": must be a positive finite number"}},
        {"probability beyond a float",
         [](Json& j) { prototype(j, 1)["Probability"] = 1e300; },
         {"field \"Probability\": must be a positive finite number"}},
        {"probability too small for a float",
         [](Json& j) { prototype(j, 1)["Probability"] = 1e-60; },
         {"field \"Probability\": must be a positive finite number"}},
        {"probability as text",
         [](Json& j) { prototype(j, 1)["Probability"] = "1"; },
         {"field \"Probability\": expected a number, found \"1\""}},
        {"faces missing",
         [](Json& j) { prototype(j, 2).erase("Faces"); },
         {"prototype \"Ramp\": missing field \"Faces\""}},
        {"one face missing",
         [](Json& j) { prototype(j, 2)["Faces"].erase("Up"); },
         {"prototype \"Ramp\": missing field \"Faces.Up\""}},
        {"face field missing",
         [](Json& j) { prototype(j, 2)["Faces"]["Left"].erase("Flipped"); },
         {"prototype \"Ramp\": missing field \"Faces.Left.Flipped\""}},
        {"vertical face without Rotation",
         [](Json& j) { prototype(j, 3)["Faces"]["Down"].erase("Rotation"); },
         {"prototype \"Tower\": missing field \"Faces.Down.Rotation\""}},
        {"negative connector",
         [](Json& j) { prototype(j, 2)["Faces"]["Back"]["Connector"] = -1; },
         {"prototype \"Ramp\": field \"Faces.Back.Connector\": must be a non-negative 32-bit integer, found "
          "-1"}},
        {"connector beyond 32 bits",
         [](Json& j) { prototype(j, 2)["Faces"]["Back"]["Connector"] = 1LL << 40; },
         {"field \"Faces.Back.Connector\": must be a non-negative 32-bit integer"}},
        {"fractional connector",
         [](Json& j) { prototype(j, 2)["Faces"]["Back"]["Connector"] = 1.5; },
         {"field \"Faces.Back.Connector\": expected an integer, found 1.5"}},
        {"vertical rotation 4",
         [](Json& j) { prototype(j, 3)["Faces"]["Up"]["Rotation"] = 4; },
         {"prototype \"Tower\": field \"Faces.Up.Rotation\": must be 0, 1, 2 or 3, found 4"}},
        {"vertical rotation -1",
         [](Json& j) { prototype(j, 3)["Faces"]["Up"]["Rotation"] = -1; },
         {"field \"Faces.Up.Rotation\": must be 0, 1, 2 or 3, found -1"}},
        {"excluded neighbours not an array",
         [](Json& j) { prototype(j, 0)["Faces"]["Right"]["ExcludedNeighbours"] = "Air"; },
         {"prototype \"Air\": field \"Faces.Right.ExcludedNeighbours\": expected an array, found \"Air\""}},
        {"unknown excluded neighbour",
         [](Json& j) { prototype(j, 3)["Faces"]["Forward"]["ExcludedNeighbours"][1] = "Nobody"; },
         {"prototype \"Tower\": field \"Faces.Forward.ExcludedNeighbours[1]\": unknown prototype "
          "\"Nobody\""}},
        {"modules missing", [](Json& j) { j.erase("Modules"); }, {"small.json: missing field \"Modules\""}},
        {"empty module list",
         [](Json& j) { j["Modules"] = Json::array(); },
         {"field \"Modules\": the module list is empty"}},
        {"module not an object",
         [](Json& j) { module(j, 0) = Json::array(); },
         {"module at position 0: expected an object, found an array"}},
        {"module without name",
         [](Json& j) { module(j, 4).erase("Name"); },
         {"module at position 4: missing field \"Name\""}},
        {"unknown prototype in a module",
         [](Json& j)
         {
             // The name changes along with the prototype, so the two still agree and the unknown
             // prototype is what remains to report.
             module(j, 1)["Prototype"] = "Bridge";
             module(j, 1)["Name"] = "Bridge R0";
         },
         {"module \"Bridge R0\" (index 1): field \"Prototype\": unknown prototype \"Bridge\""}},
        {"name does not match",
         [](Json& j) { module(j, 4)["Name"] = "Ramp R3"; },
         {"module \"Ramp R3\" (index 4): field \"Name\": expected \"Ramp R2\""}},
        {"index not its position",
         [](Json& j) { module(j, 1)["Index"] = 5; },
         {"module \"Ground R0\" (index 1): field \"Index\": expected 1", "found 5"}},
        {"rotation 4",
         [](Json& j) { module(j, 2)["Rotation"] = 4; },
         {"module \"Ramp R0\" (index 2): field \"Rotation\": must be 0, 1, 2 or 3, found 4"}},
        {"rotation -1",
         [](Json& j) { module(j, 2)["Rotation"] = -1; },
         {"field \"Rotation\": must be 0, 1, 2 or 3, found -1"}},
        {"rotation as text",
         [](Json& j) { module(j, 2)["Rotation"] = "0"; },
         {"field \"Rotation\": expected an integer, found \"0\""}},
        {"same module twice",
         [](Json& j)
         {
             // The copy brings index 2 with it. Setting it to 3 afterwards keeps the index check
             // quiet, so the repeated prototype and rotation is what gets reported.
             module(j, 3) = module(j, 2);
             module(j, 3)["Index"] = 3;
         },
         {"module \"Ramp R0\" (index 3): field \"Name\": the same prototype and rotation already form the "
          "module at "
          "index 2"}},
        {"five neighbour sets",
         [](Json& j) { module(j, 3)["PossibleNeighbors"].erase(5); },
         {"module \"Ramp R1\" (index 3): field \"PossibleNeighbors\": expected 6 neighbour sets", "found 5"}},
        {"neighbour set missing",
         [](Json& j) { module(j, 3).erase("PossibleNeighbors"); },
         {"module \"Ramp R1\" (index 3): missing field \"PossibleNeighbors\""}},
        {"too many words",
         [](Json& j) { module(j, 3)["PossibleNeighbors"][2].push_back(0); },
         {"module \"Ramp R1\" (index 3): field \"PossibleNeighbors[2]\": expected 1 word for 10 modules, "
          "found 2"}},
        {"no words",
         [](Json& j) { module(j, 3)["PossibleNeighbors"][2] = Json::array(); },
         {"field \"PossibleNeighbors[2]\": expected 1 word for 10 modules, found 0"}},
        {"set is not an array",
         [](Json& j) { module(j, 3)["PossibleNeighbors"][2] = 3; },
         {"field \"PossibleNeighbors[2]\": expected an array, found 3"}},
        {"bit beyond the modules",
         [](Json& j) { module(j, 0)["PossibleNeighbors"][4][0] = 1 << 10; },
         {"module \"Air R0\" (index 0): field \"PossibleNeighbors[4]\": names module 10, but the catalogue "
          "has only 10 "
          "modules"}},
        {"all bits set",
         [](Json& j) { module(j, 0)["PossibleNeighbors"][1][0] = -1; },
         {"field \"PossibleNeighbors[1]\": names module 10"}},
        {"word beyond signed 64 bits",
         [](Json& j) { module(j, 0)["PossibleNeighbors"][1][0] = std::numeric_limits<uint64_t>::max(); },
         {"field \"PossibleNeighbors[1][0]\": outside the signed 64-bit range"}},
        {"word as text",
         [](Json& j) { module(j, 0)["PossibleNeighbors"][1][0] = "7"; },
         {"field \"PossibleNeighbors[1][0]\": expected an integer, found \"7\""}},
    };
    return rows;
}

TEST(CatalogueFile, BadInputIsRefusedAndTheCurrentCatalogueStays)
{
    TempDir dir;
    // Parsed once and copied for each row, so damage from one row cannot reach the next.
    const Json valid = Json::parse(TestCatalogue::ReadText(Fixture("small.json")));
    // Five modules against the fixture's ten: if a refused load had switched catalogues, the size
    // would give it away.
    auto current = TestCatalogue::Uniform(5);
    for (const BadInput& row : badInputs())
    {
        SCOPED_TRACE(row.name);
        Json broken = valid;
        row.mutate(broken);
        // The file name matters, since some rows expect the text "small.json: " directly before
        // the message.
        auto path = dir.Write("small.json", broken.dump(2));
        try
        {
            // Reaching the next line means the damaged file was accepted, which fails the row. An
            // exception of another type is not caught here and fails the whole test.
            ModuleData::Load(path);
            ADD_FAILURE() << "loaded";
        }
        catch (const CatalogueError& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(path.string() + ": "));
            for (const std::string& text : row.expected)
                EXPECT_THAT(error.what(), HasSubstr(text));
        }
        // Checked for every row, so a loader that replaced the current catalogue before it had
        // finished validating would be noticed whichever rule was broken.
        EXPECT_TRUE(current->IsCurrent());
        EXPECT_EQ(ModuleData::Current().size(), 5u);
    }
}

TEST(CatalogueFile, TextThatIsNotJsonIsRefusedWithLineAndColumn)
{
    TempDir dir;
    auto current = TestCatalogue::Uniform(2);
    std::string text = TestCatalogue::ReadText(Fixture("small.json"));
    // The list starts with one empty module and the loop adds 32767 more, giving 32768, one above
    // the limit. An empty module would itself be refused, so the count message also shows which
    // check runs first.
    std::string manyModules = R"({"FormatVersion": 1, "Prototypes": [], "Modules": [{})";
    for (int i = 0; i < 32767; i++)
        manyModules += ",{}";
    manyModules += "]}";
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {text.substr(0, text.size() / 2), "not valid JSON: parse error at line"},
        {"{\n  \"FormatVersion\": 1,\n  oops\n}", "not valid JSON: parse error at line 3, column"},
        {"", "not valid JSON"},
        {"{\"Name\": \"\xff\"}", "not valid JSON"},
        {"{\"FormatVersion\": 1e309}", "not valid JSON: number overflow parsing '1e309'"},
        // Refused before any module is read: the solver indexes modules with 16 bits.
        {manyModules, "field \"Modules\": 32768 modules, but a catalogue holds at most 32767"},
        // Deep enough to overflow the stack of a recursive copy or destruction.
        {"{\"FormatVersion\": 1,\n\"Prototypes\": " + std::string(300000, '[') + std::string(300000, ']') +
             "}",
         "arrays and objects nested deeper than 64 levels at line 2, column 78"},
    };
    for (const Case& c : cases)
    {
        auto path = dir.Write("broken.json", c.text);
        try
        {
            ModuleData::Load(path);
            // Only the start of the text is shown because some cases are hundreds of thousands of
            // characters long.
            ADD_FAILURE() << "loaded " << c.text.substr(0, 40);
        }
        catch (const CatalogueError& error)
        {
            // Stricter than the table test above: the expected text must follow the path and colon
            // directly.
            EXPECT_THAT(error.what(), HasSubstr(path.string() + ": " + c.expected));
        }
        EXPECT_TRUE(current->IsCurrent());
    }
    // A file that cannot be opened is reported with the same exception type as one with bad
    // content.
    EXPECT_THROW(ModuleData::Load(dir / "absent.json"), CatalogueError);
}

TEST(CatalogueFile, AnyBrokenFieldIsRefusedCleanly)
{
    // Every value of the fixture in turn replaced by values of other kinds, and every field in turn
    // removed: the loader either accepts the file or refuses it with a CatalogueError.
    TempDir dir;
    const Json valid = Json::parse(TestCatalogue::ReadText(Fixture("small.json")));
    // The paths are gathered before anything is changed, so the walk never meets a damaged
    // document. A parent comes before its children, and the first path is the empty one, the
    // document itself.
    std::vector<Json::json_pointer> pointers;
    // A std::function is used because the lambda calls itself by name, which it can do through the
    // captured variable.
    std::function<void(const Json&, const Json::json_pointer&)> walk =
        [&](const Json& j, const Json::json_pointer& at)
    {
        pointers.push_back(at);
        if (j.is_object())
            for (auto it = j.begin(); it != j.end(); ++it)
                walk(it.value(), at / it.key());
        else if (j.is_array())
            for (size_t i = 0; i < j.size(); i++)
                walk(j[i], at / i);
    };
    walk(valid, Json::json_pointer());
    auto current = TestCatalogue::Uniform(3);
    int refused = 0;
    // Some of these are legal in some places, 4 as a connector for instance, so a load that
    // succeeds is not counted as a failure.
    const Json replacements[] = {nullptr, -1, 4, "Air", Json::array(), Json::object(), 0.5};
    for (const auto& pointer : pointers)
    {
        std::vector<Json> variants;
        for (const Json& replacement : replacements)
        {
            Json broken = valid;
            // With the empty pointer this replaces the whole document, so top-level values of the
            // wrong kind are covered too.
            broken[pointer] = replacement;
            variants.push_back(std::move(broken));
        }
        // Only object fields are removed; array elements are just replaced. The empty check comes
        // first because the root has no last part, and back() would throw on it.
        if (!pointer.empty() && valid[pointer.parent_pointer()].is_object())
        {
            Json broken = valid;
            broken[pointer.parent_pointer()].erase(pointer.back());
            variants.push_back(std::move(broken));
        }
        for (const Json& broken : variants)
        {
            auto path = dir.Write("f.json", broken.dump());
            try
            {
                auto loaded = ModuleData::Load(path);
                // A successful Load has made the loaded catalogue current, so the Uniform one is
                // made current again. Otherwise the check after the next refusal would fail
                // although the loader had behaved.
                current->AfterLoad();
            }
            catch (const CatalogueError&)
            {
                refused++;
                // Fatal, because once the current catalogue is lost the later variants would only
                // repeat the same failure.
                ASSERT_TRUE(current->IsCurrent()) << pointer.to_string();
            }
        }
    }
    // Guards against a loader that accepts nearly everything: with seven or eight variants per
    // value, more than one refusal per value on average is required.
    EXPECT_GT(refused, static_cast<int>(pointers.size()));
}

TEST(CatalogueFile, UnknownFieldsAreIgnoredWithOneWarningEach)
{
    TempDir dir;
    // One unknown field goes in at each depth: the top level, the prototypes, a face and a module.
    // Colour is added to all four prototypes to show that repeats are folded into one warning.
    Json json = Json::parse(TestCatalogue::ReadText(Fixture("small.json")));
    json["Author"] = "someone";
    for (Json& p : json["Prototypes"])
        p["Colour"] = "red";
    json["Prototypes"][2]["Faces"]["Up"]["Symmetric"] = true;
    json["Modules"][3]["Weight"] = 2;
    auto path = dir.Write("extra.json", json.dump(2));

    // Capturing has to start before Load, which emits the warnings.
    LogCapture log;
    auto loaded = ModuleData::Load(path);
    // The unchanged fixture is loaded while the log is still being captured, so the exact list
    // below also proves that a valid file gives no warning. The order is fixed as well: top level,
    // prototypes, then modules.
    expectSameCatalogue(*ModuleData::Load(Fixture("small.json")), *loaded);
    EXPECT_THAT(
        log.Messages(LogLevel::Warning),
        ::testing::ElementsAre(path.string() + ": unknown field \"Author\" ignored",
                               path.string() + ": prototype \"Air\": unknown field \"Colour\" ignored (also "
                                               "in 3 more places)",
                               path.string() + ": prototype \"Ramp\": unknown field \"Faces.Up.Symmetric\" "
                                               "ignored",
                               path.string() + ": module \"Ramp R1\" (index 3): unknown field \"Weight\" "
                                               "ignored"));
}

TEST(CatalogueFile, SaveRefusesWhatLoadWouldRefuse)
{
    TempDir dir;
    // The target already exists with known content, so the test can tell a refused save from one
    // that emptied or partly overwrote the file.
    auto target = dir.Write("kept.json", "previous content");
    struct Case
    {
        const char* name;
        // Changes the catalogue in memory, past any check the loader would have made.
        std::function<void(ModuleData&)> damage;
        std::string expected;
    };
    // The expected texts match the loader's wording for the same rules. In the short neighbour set
    // case 200 bits need four 64-bit words, since three hold only 192, hence "found 4" where ten
    // modules need one.
    const Case cases[] = {
        {"zero probability", [](ModuleData& d) { d.Modules[1].Prototype->Probability = 0.0f; },
         "prototype \"Ground\": field \"Probability\": must be a positive finite number"},
        {"index out of place", [](ModuleData& d) { d.Modules[2].Index = 7; },
         "module \"Ramp R0\" (index 2): field \"Index\": expected 2"},
        {"short neighbour set",
         [](ModuleData& d) { d.Modules[0].PossibleNeighbors[3] = ModuleSet::Sized(200); },
         "module \"Air R0\" (index 0): field \"PossibleNeighbors[3]\": expected 1 word for 10 modules, found "
         "4"},
        {"duplicate prototype name", [](ModuleData& d) { d.Prototypes->FindChild("Tower")->Name = "Ramp"; },
         "duplicate prototype name \"Ramp\""},
        {"face rotation out of range", [](ModuleData& d) { d.Modules[6].Prototype->Up.Rotation = 5; },
         "prototype \"Tower\": field \"Faces.Up.Rotation\": must be 0, 1, 2 or 3, found 5"},
        {"excluded prototype outside the catalogue",
         [](ModuleData& d)
         {
             // Static, so the object outlives the catalogue that gets a pointer to its prototype.
             // If the test runs again in the same process the component is already there, and the
             // lookup avoids adding a second one.
             static auto stray = SceneObject::Create("Stray");
             auto* p = stray->GetComponent<ModulePrototype>() ? stray->GetComponent<ModulePrototype>()
                                                              : stray->AddComponent<ModulePrototype>();
             d.Modules[0].Prototype->Left.ExcludedNeighbours.push_back(p);
         },
         "unknown prototype \"Stray\""},
        {"no modules", [](ModuleData& d) { d.Modules.clear(); }, "the module list is empty"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the damage stays in the object.
        auto data = TestCatalogue::Small();
        c.damage(*data);
        try
        {
            data->Save(target);
            ADD_FAILURE() << "saved";
        }
        catch (const CatalogueError& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(target.string() + ": not saved: "));
            EXPECT_THAT(error.what(), HasSubstr(c.expected));
        }
        // Validation has to finish before the target is touched, or a refused save would destroy
        // the last good file.
        EXPECT_EQ(TestCatalogue::ReadText(target), "previous content");
    }
    // Here the catalogue is valid and the directory is missing; Save must report that rather than
    // create it.
    EXPECT_THROW(TestCatalogue::Small()->Save(dir / "no-such-dir" / "c.json"), CatalogueError);
}
} // namespace

/*
 * Checks that the shipped block collection gets the connector numbers and boundary constraints
 * written down here, and that altered collections are refused with a message naming the place of
 * the mistake. Loading and guessing are separate steps: BlockKit::Load reads and validates the
 * JSON, then GuessConnectors numbers the faces, and the tests keep apart which step has to throw.
 * Altered collections start from a parsed copy of the shipped one, are changed in memory, written
 * to a temporary folder and loaded from there. Both refusal tests expect a CatalogueError and
 * compare its text.
 */
#include "catalogue/BlockKit.h"

#include "CatalogueFixtures.h"
#include "catalogue/ModulePrototype.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace
{
using Json = nlohmann::ordered_json;

const std::filesystem::path ASSETS = std::filesystem::path(EC_SOURCE_DIR) / "assets";

// Numbers come out in the order Faces() yields them, and the tests compare whole lists, so a
// change of that order breaks the expected values even when every face keeps its connector.
std::vector<int> connectors(const ModulePrototype& prototype)
{
    std::vector<int> numbers;
    for (const FaceDetails* face : prototype.Faces())
        numbers.push_back(face->Connector);
    return numbers;
}

// The shipped collection with absolute mesh paths, so a changed copy can live anywhere.
Json shippedCollection()
{
    Json collection = Json::parse(TestCatalogue::ReadText(ASSETS / "blocks" / "collection.json"));
    // An empty mesh name stays empty: joined to the folder it would become the path of the folder
    // itself, and a prototype without a mesh would seem to have one.
    for (Json& prototype : collection["Prototypes"])
        if (!prototype["Mesh"].get<std::string>().empty())
            prototype["Mesh"] = (ASSETS / "blocks" / prototype["Mesh"].get<std::string>()).string();
    return collection;
}

TEST(BlockKit, FirstPrototypesGetTheDocumentedConnectors)
{
    BlockKit kit = BlockKit::Load(ASSETS / "blocks" / "collection.json", ASSETS);
    kit.GuessConnectors();
    // Office Corner: façade (nothing on the face plane) 0, floor panel 1, open side 2.
    EXPECT_EQ(connectors(*kit.Find("Office Corner")), (std::vector<int>{0, 1, 0, 2, 1, 2}));
    // Room Wall: its closed wall (RIGHT) has the floor panel's shape and so connector 1.
    EXPECT_EQ(connectors(*kit.Find("Room Wall")), (std::vector<int>{2, 1, 0, 1, 1, 2}));
    EXPECT_EQ(kit.Find("Room Wall")->Right.ToString(), "1s");
    EXPECT_EQ(kit.Find("Air")->Up.ToString(), "0i");
    // The mesh references of the catalogue are relative to the assets folder.
    EXPECT_EQ(kit.Find("Street")->Object()->GetComponent<MeshHolder>()->Source, "blocks/street.obj");

    std::vector<std::string> texts;
    for (const BoundaryConstraint& constraint : kit.ResolveConstraints())
        texts.push_back(BlockKit::ToText(constraint));
    // The list is compared as a whole, so the order of the constraints counts too.
    EXPECT_EQ(texts, (std::vector<std::string>{"0:down:enforce:5", "-1:up:enforce:0"}));
}

TEST(BlockKit, RefusesAnOrderThatGivesTheClosedWallAnotherNumber)
{
    Json collection = shippedCollection();
    // With the street first, its side and underside take the small numbers.
    Json& prototypes = collection["Prototypes"];
    for (size_t i = 0; i < prototypes.size(); i++)
        if (prototypes[i]["Name"] == "Street")
        {
            // Copied before the erase, which destroys the element in the array.
            Json street = prototypes[i];
            prototypes.erase(i);
            prototypes.insert(prototypes.begin(), street);
            break;
        }
    TestCatalogue::TempDir dir;
    // Loading stays outside the try: the reordered collection must still load, and an error thrown
    // here fails the test instead of passing for the refusal expected from GuessConnectors.
    BlockKit kit = BlockKit::Load(dir.Write("collection.json", collection.dump()), ASSETS);
    try
    {
        kit.GuessConnectors();
        FAIL() << "the closed wall's number went unchecked";
    }
    catch (const CatalogueError& error)
    {
        // The text is matched only up to the word "connector", which leaves the number that
        // follows open.
        EXPECT_NE(std::string(error.what()).find("the closed wall face Room Wall.Right received connector"),
                  std::string::npos)
            << error.what();
    }
}

TEST(BlockKit, RefusesBadCollectionsNamingThePlace)
{
    struct Case
    {
        const char* What;
        std::function<void(Json&)> Change;
        const char* Message;
    };
    // The return type is spelled out because a plain auto lambda would return a copy, and the
    // cases' edits would never reach the collection.
    auto prototype = [](Json& c, const char* name) -> Json&
    {
        for (Json& p : c["Prototypes"])
            if (p["Name"] == name)
                return p;
        // A misspelt name in a case ends the test: this is no CatalogueError, and Change runs
        // outside the try.
        throw std::logic_error(name);
    };
    const Case cases[] = {
        {"connector by hand", [&](Json& c) { prototype(c, "Street")["Faces"]["Left"]["Connector"] = 3; },
         "collection.json: prototype \"Street\", face Left: field \"Connector\": connectors are guessed from "
         "the "
         "meshes"},
        {"missing flag", [&](Json& c) { prototype(c, "Park")["Faces"]["Up"].erase("Walkable"); },
         "collection.json: prototype \"Park\", face Up: missing field \"Walkable\""},
        {"unknown neighbour",
         [&](Json& c) {
             // "Air" is a known prototype, so the error has to point at index 1, not 0.
             prototype(c, "Roof")["Faces"]["Back"]["ExcludedNeighbours"] = {"Air", "Nobody"};
         },
         "collection.json: prototype \"Roof\", face Back: field \"ExcludedNeighbours[1]\": unknown prototype "
         "\"Nobody\""},
        {"missing mesh", [&](Json& c) { prototype(c, "Fountain")["Mesh"] = "/nonexistent/fountain.obj"; },
         "collection.json: prototype \"Fountain\": field \"Mesh\": "},
        {"zero weight", [&](Json& c) { prototype(c, "Plaza")["Probability"] = 0; },
         "collection.json: prototype \"Plaza\": field \"Probability\": must be a positive finite number"},
        {"duplicate name", [&](Json& c) { prototype(c, "Plaza")["Name"] = "Park"; },
         "collection.json: prototype at position"},
        {"closed wall on a top face", [](Json& c) { c["ClosedWall"]["Face"] = "Up"; },
         "collection.json: ClosedWall: field \"Face\": must be a side face"},
        {"constraint on an unknown face", [](Json& c) { c["BoundaryConstraints"][0]["Face"] = "Street.Top"; },
         "collection.json: boundary constraint 0: field \"Face\": expected PROTOTYPE.FACE"},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh copy, so one case's damage cannot cause the next one's
        // error.
        Json collection = shippedCollection();
        c.Change(collection);
        TestCatalogue::TempDir dir;
        const std::filesystem::path path = dir.Write("collection.json", collection.dump());
        try
        {
            // GuessConnectors is not called, so the refusal has to come from loading alone.
            BlockKit::Load(path, ASSETS);
            ADD_FAILURE() << c.What << ": accepted";
        }
        catch (const CatalogueError& error)
        {
            // The message names the file by the path it was read from.
            const std::string expected = (path.parent_path() / c.Message).string();
            // rfind from position 0 matches only at the start, so Message is a prefix and may stop
            // before details such as a position.
            EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << c.What << ": " << error.what();
        }
    }
    // Text the JSON library itself cannot hold.
    const std::pair<std::string, const char*> texts[] = {
        {R"({"FormatVersion": 1, "Prototypes": [1e309]})",
         "collection.json: not valid JSON: number overflow"},
        {R"({"FormatVersion": 1, "Prototypes": )" + std::string(100000, '['),
         "collection.json: arrays and objects nested deeper than 64 levels at line 1, column 99"},
    };
    // 1e309 is beyond the largest double, about 1.8e308. In the second text 35 characters precede
    // the brackets and the outer object is level 1, so the 63rd bracket reaches level 64 at column
    // 98 and the 64th exceeds the limit at column 99.
    for (const auto& [text, message] : texts)
    {
        TestCatalogue::TempDir dir;
        const std::filesystem::path path = dir.Write("collection.json", text);
        try
        {
            BlockKit::Load(path, ASSETS);
            ADD_FAILURE() << message << ": accepted";
        }
        catch (const CatalogueError& error)
        {
            EXPECT_EQ(std::string(error.what()).rfind((path.parent_path() / message).string(), 0), 0u)
                << error.what();
        }
    }
}
} // namespace

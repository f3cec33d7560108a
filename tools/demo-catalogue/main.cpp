// demo-catalogue: writes the small city catalogue bundled as assets/catalogue.json. The block types
// and their connectors are chosen here by hand; modules, neighbour sets and the reachability check
// come from CatalogueBuilder. The connector numbers are listed in docs/catalogue-format.md.

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/ModuleData.h"
#include "catalogue/Orientations.h"
#include "engine/MeshHolder.h"
#include "engine/SceneObject.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <set>
#include <string>

namespace
{
// Faces that join are given equal numbers; see docs/catalogue-format.md.
constexpr int FLAT = 1;        // closed wall or roof, street surface, and every face of air
constexpr int BEDROCK = 2;     // underside of the ground layer, faces of the earth below it
constexpr int SLAB = 3;        // floor slab between storeys, and the top of a building lot
constexpr int GROUND_SIDE = 4; // sides of street and lot blocks
constexpr int EARTH_SIDE = 5;  // sides of the earth below the ground layer
constexpr int OPEN_FLOOR = 6;  // inside a building, a side with no outer wall at either end
constexpr int WALL_END = 7;    // inside a building, a side with an outer wall at one end
constexpr int CORRIDOR = 8;    // inside a building, a side with outer walls at both ends

constexpr int L = Orientations::LEFT, B = Orientations::BACK, R = Orientations::RIGHT,
              F = Orientations::FORWARD;

struct Look
{
    float Probability = 1.0f;
    bool Spawn = true;
    bool IsInterior = false;
    std::string Mesh;
};

ModulePrototype* addPrototype(SceneObject& collection, const std::string& name, const Look& look)
{
    SceneObject* object = collection.CreateChild(name);
    auto* prototype = object->AddComponent<ModulePrototype>();
    prototype->Probability = look.Probability;
    prototype->Spawn = look.Spawn;
    prototype->IsInterior = look.IsInterior;
    if (!look.Mesh.empty())
        object->AddComponent<MeshHolder>()->Source = look.Mesh;
    return prototype;
}

void setSides(ModulePrototype& prototype, int connector, bool walkable)
{
    for (HorizontalFaceDetails* face :
         {&prototype.Left, &prototype.Back, &prototype.Right, &prototype.Forward})
    {
        face->Connector = connector;
        face->Symmetric = true;
        face->Walkable = walkable;
    }
}

void setVertical(VerticalFaceDetails& face, int connector, bool walkable = false)
{
    face.Connector = connector;
    face.Invariant = true;
    face.Walkable = walkable;
}

// A building block with outer walls on the given sides (in the prototype's own frame). A side
// without a wall is an inner side; its connector says at which of its ends an outer wall meets it,
// and a wall at one end only makes the face one-handed: looking out through the face, a wall on
// the right is the Flipped form, so two blocks along one wall join.
void setBuildingSides(ModulePrototype& prototype, const std::set<int>& walls)
{
    auto faces = prototype.Faces();
    for (int d : Orientations::HorizontalDirections)
    {
        auto& face = static_cast<HorizontalFaceDetails&>(*faces[d]);
        bool wallRight = walls.contains(Orientations::Rotate(d, 3));
        bool wallLeft = walls.contains(Orientations::Rotate(d, 1));
        face.Walkable = !walls.contains(d);
        face.Symmetric = true;
        if (walls.contains(d))
            face.Connector = FLAT;
        else if (wallRight && wallLeft)
            face.Connector = CORRIDOR;
        else if (!wallRight && !wallLeft)
            face.Connector = OPEN_FLOOR;
        else
        {
            face.Connector = WALL_END;
            face.Symmetric = false;
            face.Flipped = wallRight;
        }
    }
}

struct Footprint
{
    const char* Name;
    const char* MeshName;
    std::set<int> Walls;
    float Probability;
    float RoofProbability;
};

void buildPrototypes(SceneObject& collection)
{
    ModulePrototype* air = addPrototype(collection, "Air", {2.0f, false, false, ""});
    setSides(*air, FLAT, true);
    setVertical(air->Up, FLAT, true);
    setVertical(air->Down, FLAT, true);

    ModulePrototype* ground = addPrototype(collection, "Ground", {1.0f, true, false, "meshes/ground.obj"});
    setSides(*ground, GROUND_SIDE, false);
    setVertical(ground->Up, FLAT);
    setVertical(ground->Down, BEDROCK);

    ModulePrototype* lot = addPrototype(collection, "Lot", {1.0f, true, false, "meshes/lot.obj"});
    setSides(*lot, GROUND_SIDE, false);
    setVertical(lot->Up, SLAB);
    setVertical(lot->Down, BEDROCK);

    // Never shown when the bottom layer is held to ground blocks; it gives the ground layer
    // something to stand on, so that every module can be reached from below.
    ModulePrototype* earth =
        addPrototype(collection, "Underground", {1.0f, true, false, "meshes/underground.obj"});
    setSides(*earth, EARTH_SIDE, false);
    setVertical(earth->Up, BEDROCK);
    setVertical(earth->Down, BEDROCK);

    const Footprint footprints[] = {
        {"Corner", "corner", {L, B}, 1.0f, 0.4f},     {"Edge", "edge", {B}, 1.0f, 0.4f},
        {"Inner", "inner", {}, 1.0f, 0.4f},           {"End", "end", {L, B, R}, 0.5f, 0.2f},
        {"Corridor", "corridor", {L, R}, 0.5f, 0.2f}, {"Tower", "tower", {L, B, R, F}, 0.3f, 0.12f},
    };
    for (const Footprint& footprint : footprints)
    {
        std::string mesh = std::string("meshes/") + footprint.MeshName;
        ModulePrototype* storey =
            addPrototype(collection, footprint.Name, {footprint.Probability, true, true, mesh + ".obj"});
        setBuildingSides(*storey, footprint.Walls);
        setVertical(storey->Up, SLAB);
        setVertical(storey->Down, SLAB);

        ModulePrototype* roof = addPrototype(collection, std::string(footprint.Name) + " Roof",
                                             {footprint.RoofProbability, true, true, mesh + "-roof.obj"});
        setBuildingSides(*roof, footprint.Walls);
        setVertical(roof->Up, FLAT);
        setVertical(roof->Down, SLAB);
    }
}

// The boundary the bundled scenes rely on: a top layer held to modules whose DOWN face has
// connector FLAT shows only air, a bottom layer held to GROUND_SIDE on all sides only ground.
std::string checkBoundaryConnectors(const ModuleData& data)
{
    for (const Module& module : data.Modules)
    {
        const std::string& name = module.Template->Name;
        bool air = name == "Air";
        bool groundBlock = name == "Ground" || name == "Lot";
        if (module.Fits(Orientations::DOWN, FLAT) != air)
            return "module " + module.Name + " breaks the top-layer rule (DOWN face " + std::to_string(FLAT) +
                   " only on air)";
        bool groundSides = true;
        for (int d : Orientations::HorizontalDirections)
            groundSides = groundSides && module.Fits(d, GROUND_SIDE);
        if (groundSides != groundBlock)
            return "module " + module.Name + " breaks the bottom-layer rule (side faces " +
                   std::to_string(GROUND_SIDE) + " only on ground blocks)";
    }
    return {};
}
} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Writes the bundled demo city catalogue (block types, rotated modules and their neighbour "
                 "sets) as a catalogue file."};
    std::string out;
    app.add_option("--out", out, "catalogue file to write, e.g. assets/catalogue.json")->required();
    CLI11_PARSE(app, argc, argv);

    ModuleData data;
    data.Prototypes = SceneObject::Create("Prototypes");
    buildPrototypes(*data.Prototypes);
    CatalogueBuilder::CreateModules(data);
    CatalogueBuilder::FillNeighbours(data);

    std::string fault = CatalogueBuilder::FindUnreachable(data);
    if (fault.empty())
        fault = checkBoundaryConnectors(data);
    if (!fault.empty())
    {
        std::fprintf(stderr, "demo-catalogue: the catalogue is not usable: %s\n", fault.c_str());
        return 1;
    }
    try
    {
        data.Save(out);
        auto loaded = ModuleData::Load(out);
        std::printf("demo-catalogue: wrote %zu prototypes and %zu modules to %s\n",
                    data.Prototypes->GetChildren().size(), loaded->Modules.size(), out.c_str());
    }
    catch (const CatalogueError& error)
    {
        std::fprintf(stderr, "demo-catalogue: %s\n", error.what());
        return 1;
    }
    return 0;
}

// catalogue-builder: turns the block kit (prototype collection file and meshes) into the module
// catalogue: guesses every face's connector from the meshes, makes the distinct rotations into
// modules, fills the neighbour sets, checks that the city generates under its boundary constraints
// and writes the catalogue file. `hints PROTOTYPE` shows what could stand against each face.

#include "HintPreview.h"
#include "catalogue/BlockKit.h"
#include "catalogue/CatalogueBuilder.h"
#include "catalogue/ModuleData.h"
#include "catalogue/ModulePrototype.h"
#include "catalogue/ModulePrototypeEditorData.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "engine/core/SeedValidator.h"
#include "engine/core/StandardOutput.h"
#include "engine/scene/SceneObject.h"
#include "solver/BoundaryConstraintError.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "solver/SolverError.h"
#include "solver/TilingMap.h"
#include "world/ChunkSpiral.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Progress of the long steps, on stderr so the report stays clean.
class Step
{
public:
    // Prints the text with no line end, so that the note from Done, or the chunk numbers from
    // checkGeneration, continue the same line. An exception thrown before Done leaves that line
    // open.
    explicit Step(const std::string& text) : started(Clock::now()) { fmt::print(stderr, "{}...", text); }
    void Done(const std::string& note = {})
    {
        // The space after the note is added only when there is a note: "... 12 prototypes (0.4 s)"
        // with one, "... (0.4 s)" without.
        fmt::print(stderr, " {}({:.1f} s)\n", note.empty() ? "" : note + " ",
                   std::chrono::duration<double>(Clock::now() - started).count());
    }

private:
    Clock::time_point started;
};

std::string faceName(const ModulePrototype& prototype, int d)
{
    return prototype.Object()->Name + "." + BlockKit::FaceName(d);
}

// The first pair of collapsed neighbours that the neighbour sets forbid, or an empty text.
std::string checkLegal(AbstractMap& map)
{
    // A pair whose two slots are both in the list is tested from either end, so neighbour sets
    // that disagree about each other are found too.
    for (Slot* slot : map.GetAllSlots())
    {
        // An open slot has no single module to test yet.
        if (!slot->Collapsed())
            continue;
        for (int d = 0; d < 6; d++)
        {
            Slot* neighbour = slot->GetNeighbor(d);
            // The order of the tests matters: the neighbour may be null, and its Module is read
            // only once it is known to be collapsed.
            if (neighbour && neighbour->Collapsed() &&
                !slot->Module->PossibleNeighbors[d].Contains(*neighbour->Module))
                return fmt::format("{} at {} does not allow {} at {} (direction {})", slot->Module->Name,
                                   slot->Position.ToString(), neighbour->Module->Name,
                                   neighbour->Position.ToString(), d);
        }
    }
    return {};
}

// Generates a bounded map and a spiral of chunks of the endless map under the constraints.
// Throws std::runtime_error describing the failure.
void checkGeneration(const std::vector<BoundaryConstraint>& constraints, int height, int chunks,
                     uint64_t seed)
{
    {
        // The inner block ends the bounded map's life before the endless one is made, and lets
        // both parts use the names step and map.
        Step step(fmt::format("Generating a bounded map of 8 x {} x 8", height));
        TilingMap map({8, height, 8}, seed);
        // The constraints go in before the collapse, so they limit the choices from the start.
        // Applied later, they would meet slots that are already decided.
        BoundaryConstraintError::Apply(map, constraints);
        map.Collapse({0, 0, 0}, map.Size);
        if (std::string fault = checkLegal(map); !fault.empty())
            throw std::runtime_error("bounded map: " + fault);
        step.Done(fmt::format("{} backtracks", map.BacktrackCount()));
    }
    Step step(fmt::format("Generating {} chunks of 4 x {} x 4 of the endless map", chunks, height));
    InfiniteMap map(height, seed);
    BoundaryConstraintError::Apply(map, constraints);
    ChunkSpiral spiral;
    // Next runs after each pass, so the first chunk is the one the spiral starts on.
    for (int i = 0; i < chunks; i++, spiral.Next())
    {
        map.CollapseChunk(spiral.Current(), 4);
        // Shows progress on the open step line: with 25 chunks it prints 10 and 20.
        if ((i + 1) % 10 == 0)
            fmt::print(stderr, " {}", i + 1);
    }
    // Checked once after the last chunk, so that pairs across the seams between chunks are tested
    // along with those inside a chunk.
    if (std::string fault = checkLegal(map); !fault.empty())
        throw std::runtime_error("endless map: " + fault);
    step.Done(fmt::format("{} backtracks", map.BacktrackCount()));
}

void printReport(const BlockKit& kit, const ModuleData& data,
                 const std::vector<BoundaryConstraint>& constraints, int height)
{
    // Connector table: every face that carries each number.
    std::map<int, std::vector<std::string>> faces;
    // The table is built from the prototypes, before any turning, so each one adds exactly six
    // entries. The ordered map then prints the connectors by ascending number.
    for (ModulePrototype* prototype : kit.Prototypes())
    {
        auto list = prototype->Faces();
        for (int d = 0; d < 6; d++)
            faces[list[d]->Connector].push_back(faceName(*prototype, d) + " " + list[d]->ToString());
    }
    fmt::print("Connectors ({}):\n", faces.size());
    for (const auto& [connector, users] : faces)
    {
        fmt::print("  {:3} {} faces:", connector, users.size());
        for (const std::string& user : users)
            fmt::print(" {};", user);
        fmt::print("\n");
    }
    fmt::print("\nModules per prototype ({} prototypes, {} modules):\n", kit.Prototypes().size(),
               data.Modules.size());
    // Keyed by the address of the prototype, so the lookup below works only while the modules and
    // the kit refer to the same prototype objects.
    std::map<const ModulePrototype*, std::vector<int>> rotations;
    for (const Module& module : data.Modules)
        rotations[module.Prototype].push_back(module.Rotation);
    for (ModulePrototype* prototype : kit.Prototypes())
    {
        std::string list;
        // Indexing adds an empty list for a prototype that no module names, so it is still
        // printed, with a count of 0.
        for (int r : rotations[prototype])
            list += (list.empty() ? "R" : " R") + std::to_string(r);
        fmt::print("  {:20} {}  {}\n", prototype->Object()->Name, rotations[prototype].size(), list);
    }

    fmt::print("\nBoundary constraints (wfc-solve --constraint):");
    for (const BoundaryConstraint& constraint : constraints)
        fmt::print(" {}", BlockKit::ToText(constraint));
    fmt::print("\n");

    // A module is never chosen when the constrained default column rules it out at every height.
    InfiniteMap map(height, 1);
    // Nothing is collapsed on this map. Only its default column, one slot per layer, is read once
    // the constraints have been applied.
    BoundaryConstraintError::Apply(map, constraints);
    std::vector<std::string> never;
    for (const Module& module : data.Modules)
    {
        bool somewhere = false;
        // One layer that still allows the module is enough. With a height of 6, y runs from 0 to
        // 5, and the module is listed only if all six lack it.
        for (int y = 0; y < height; y++)
            somewhere = somewhere || map.GetDefaultSlot(y)->Modules().Contains(module);
        if (!somewhere)
            never.push_back(module.Name);
    }
    fmt::print("\nModules never chosen under these constraints with {} layers ({}):", height, never.size());
    for (const std::string& name : never)
        fmt::print(" {};", name);
    fmt::print("\n\nConnectors only one face uses:");
    int single = 0;
    // A count of one means that no other prototype face has this number. Turned copies do not
    // raise the count, because the table holds prototype faces and not module faces.
    for (const auto& [connector, users] : faces)
        if (users.size() == 1)
        {
            fmt::print(" {};", users.front());
            single++;
        }
    fmt::print("{}\n", single == 0 ? " none" : "");
}

// Each stage needs the result of the one before: connectors, modules, neighbour sets,
// reachability, generation. Saving comes after all the checks, so a kit that fails one of them
// throws before the output file is touched. Failures leave as exceptions, which run turns into
// exit code 1.
int build(const std::string& collectionPath, const std::string& out, const std::string& meshRoot, int height,
          int chunks, uint64_t seed, bool check)
{
    const std::filesystem::path outPath(out);
    // A bare file name has an empty parent path, so "catalogue.json" gives "." while
    // "assets/catalogue.json" gives "assets".
    std::filesystem::path assetsRoot =
        outPath.has_parent_path() ? outPath.parent_path() : std::filesystem::path(".");
    // A mesh root given by the user takes the place of the output folder.
    if (!meshRoot.empty())
        assetsRoot = meshRoot;
    BlockKit kit;
    {
        Step step("Reading the collection and its meshes");
        kit = BlockKit::Load(collectionPath, assetsRoot);
        step.Done(fmt::format("{} prototypes", kit.Prototypes().size()));
    }
    {
        Step step("Fingerprinting faces and guessing connectors");
        // Must come before CreateModules, since the modules are made from the prototypes' faces
        // and need their connectors settled.
        kit.GuessConnectors();
        step.Done();
    }
    ModuleData data;
    data.Prototypes = kit.Collection;
    {
        Step step("Making modules and neighbour sets");
        CatalogueBuilder::CreateModules(data);
        // Needs the complete module list, so it follows CreateModules.
        CatalogueBuilder::FillNeighbours(data);
        step.Done(fmt::format("{} modules", data.Modules.size()));
    }
    // Reads the finished neighbour sets, and stops here with the collection's path in the message
    // before any time goes into solving.
    if (std::string fault = CatalogueBuilder::FindUnreachable(data); !fault.empty())
        throw CatalogueError(
            collectionPath + ": " + fault +
            ": no face of any block fits it there; give that face a shape another block shows");
    // This data was put together in memory and did not come from ModuleData::Load, so the call is
    // made here, before any map is built on it.
    data.AfterLoad();
    // Resolved even when the check is skipped, because the report needs the constraints as well.
    const std::vector<BoundaryConstraint> constraints = kit.ResolveConstraints();
    if (check)
    {
        // Only solver errors get the extra wording. The runtime errors that checkGeneration throws
        // itself already say which map failed, and pass through unchanged.
        try
        {
            checkGeneration(constraints, height, chunks, seed);
        }
        catch (const SolverError& error)
        {
            throw std::runtime_error(std::string("the city does not generate: ") + error.what());
        }
    }
    data.Save(out);
    fmt::print(stderr, "Wrote {}\n\n", out);
    printReport(kit, data, constraints, height);
    return 0;
}

// Guesses the kit's connectors and finds the prototype of that name; prints why and returns null
// when there is none.
ModulePrototype* findGuessed(BlockKit& kit, const std::string& collectionPath, const std::string& name)
{
    // Guessing comes first because both callers go on to ask what fits the faces, which depends on
    // the connectors.
    kit.GuessConnectors();
    ModulePrototype* prototype = kit.Find(name);
    if (!prototype)
        fmt::print(stderr, "catalogue-builder: {}: no prototype named \"{}\"\n", collectionPath, name);
    return prototype;
}

int hints(const std::string& collectionPath, const std::string& name)
{
    // Meshes are looked up from the collection's own folder here, whereas build uses the output
    // folder or --mesh-root.
    BlockKit kit = BlockKit::Load(collectionPath, std::filesystem::path(collectionPath).parent_path());
    ModulePrototype* prototype = findGuessed(kit, collectionPath, name);
    // Code 2 marks a name that was not found; exceptions end in code 1.
    if (!prototype)
        return 2;
    // A hint gives a mesh and not its prototype, so this maps mesh addresses back to names. If two
    // prototypes share one mesh object, the later name replaces the earlier.
    std::map<const TriangleMesh*, std::string> names;
    for (ModulePrototype* other : kit.Prototypes())
        if (auto mesh = other->GetMesh(false))
            names[mesh.get()] = other->Object()->Name;
    ModulePrototypeEditorData editor(*prototype);
    for (int d = 0; d < 6; d++)
    {
        ModulePrototypeEditorData::ConnectorHint hint = editor.GetConnectorHint(d);
        const FaceDetails* face = prototype->Faces()[d];
        // A null mesh must not reach the lookup, which would add an entry for it and print an
        // empty name.
        std::string shown =
            hint.Mesh ? names[hint.Mesh.get()] : "nothing (no fitting block, or one without a mesh)";
        fmt::print("{:8} {:5} {} turned {}\n", BlockKit::FaceName(d), face->ToString(), shown, hint.Rotation);
    }
    return 0;
}

int preview(const std::string& collectionPath, const std::string& name, const std::string& out)
{
    BlockKit kit = BlockKit::Load(collectionPath, std::filesystem::path(collectionPath).parent_path());
    ModulePrototype* prototype = findGuessed(kit, collectionPath, name);
    if (!prototype)
        return 2;
    HintPreview::Write(*prototype, out);
    fmt::print("Wrote {}\n", out);
    return 0;
}

int run(int argc, char** argv)
{
    CLI::App app{
        "Builds the module catalogue from the block kit: guesses the face connectors from the meshes, "
        "makes the rotated modules and their neighbour sets, checks that the city generates under its "
        "boundary constraints, writes the catalogue and prints a report."};
    std::string collection = "assets/blocks/collection.json";
    std::string out = "assets/catalogue.json";
    int height = 6;
    int chunks = 100;
    uint64_t seed = 1;
    bool noCheck = false;
    std::string meshRoot;
    // CLI11 applies the check only to a value given on the command line. The default path is not
    // tested here, so a missing default file is left to BlockKit::Load.
    app.add_option("--collection", collection,
                   "Prototype collection file (default assets/blocks/collection.json)")
        ->check(CLI::ExistingFile);
    app.add_option("--out", out,
                   "Catalogue file to write (default assets/catalogue.json); mesh references are "
                   "written relative to its folder");
    app.add_option("--mesh-root", meshRoot,
                   "Folder the catalogue's mesh references are relative to (default: the "
                   "folder of --out)");
    app.add_option("--height", height, "Layers of the maps generated as a check (default 6)")
        ->check(CLI::Range(2, 64));
    app.add_option("--chunks", chunks, "Chunks of the endless map generated as a check (default 100)")
        ->check(CLI::Range(1, 100000));
    app.add_option("--seed", seed, "Seed of the generation check (default 1)")->check(SeedValidator());
    app.add_flag("--no-check", noCheck, "Skip the generation check");
    // The options above belong to the main command, so --collection goes before the subcommand's
    // name. With no subcommand the program builds the catalogue.
    CLI::App* hintsCommand =
        app.add_subcommand("hints", "Show, for each face of a prototype, the block that could "
                                    "stand against it and its turn");
    std::string prototype;
    hintsCommand->add_option("PROTOTYPE", prototype, "Prototype name")->required();
    CLI::App* previewCommand = app.add_subcommand(
        "preview", "Draw a prototype's block with each face's hinted neighbour placed against it (PNG)");
    std::string previewPrototype, previewOut;
    previewCommand->add_option("PROTOTYPE", previewPrototype, "Prototype name")->required();
    // Separate from the main --out: written after "preview", it names the picture and leaves the
    // catalogue path alone.
    previewCommand->add_option("--out", previewOut, "PNG file to write")->required();
    // The macro returns from run by itself after --help or a bad argument, so nothing below it
    // runs then.
    CLI11_PARSE(app, argc, argv);
    // Keeps lesser log messages from breaking into the open progress lines.
    Log::SetPrintLevel(LogLevel::Error);

    try
    {
        if (hintsCommand->parsed())
            return hints(collection, prototype);
        if (previewCommand->parsed())
            return preview(collection, previewPrototype, previewOut);
        return build(collection, out, meshRoot, height, chunks, seed, !noCheck);
    }
    catch (const std::exception& error)
    {
        // The leading line break ends a progress line that a failed step left open.
        fmt::print(stderr, "\ncatalogue-builder: {}\n", error.what());
        return 1;
    }
}
} // namespace

int main(int argc, char** argv)
{
    return StandardOutput::Finish("catalogue-builder", run(argc, argv));
}

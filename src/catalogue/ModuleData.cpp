/*
 * Keeps one process-wide view of the current catalogue's modules and derives the plain neighbour
 * lists from the neighbour sets. AfterLoad points the view at the Modules vector without owning
 * it, so the vector must keep its storage. The destructor clears the view if it still refers to
 * this catalogue.
 */
#include "catalogue/ModuleData.h"

#include "engine/mesh/MeshFile.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

#include <cassert>

namespace
{
std::span<const Module> current;
} // namespace

ModuleData::~ModuleData()
{
    if (IsCurrent())
        current = {};
}

std::span<const Module> ModuleData::Current()
{
    return current;
}

bool ModuleData::IsCurrent() const
{
    // An empty vector may have a null data pointer, just like an empty view, so without the first
    // test an empty catalogue could count as current.
    return !Modules.empty() && current.data() == Modules.data();
}

void ModuleData::LoadMeshes(const std::filesystem::path& assetsRoot)
{
    if (!Prototypes)
        return;
    // If a file fails, the meshes read before it stay, and a later call goes on with the rest.
    for (MeshHolder* holder : Prototypes->GetComponentsInChildren<MeshHolder>(true))
        if (!holder->Mesh && !holder->Source.empty())
            holder->Mesh =
                std::make_shared<TriangleMesh>(MeshFile::Load((assetsRoot / holder->Source).string()));
}

void ModuleData::AfterLoad()
{
    // Checked before the view changes, so a refused catalogue leaves the earlier one current.
    if (Modules.size() > static_cast<size_t>(MAX_MODULES))
        throw CatalogueError(TooManyModules(Modules.size()));
    current = std::span<const Module>(Modules);
    for (Module& module : Modules)
        for (int d = 0; d < 6; d++)
        {
            // Bound to this catalogue, the sets stay meaningful whichever catalogue is current.
            module.PossibleNeighbors[d].Bind(Modules);
            module.PossibleNeighborsArray[d] = module.PossibleNeighbors[d].ToVector();
            module.PossibleNeighborIndices[d].clear();
            for (const Module* neighbour : module.PossibleNeighborsArray[d])
                module.PossibleNeighborIndices[d].push_back(static_cast<uint16_t>(neighbour->Index));
        }
}

std::string ModuleData::TooManyModules(size_t count)
{
    return std::to_string(count) + " modules, but a catalogue holds at most " + std::to_string(MAX_MODULES) +
           " (support counts and neighbour indices are 16-bit)";
}

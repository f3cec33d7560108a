/*
 * Keeps one process-wide table of catalogues, keyed by normalised path. Get loads a catalogue on a
 * miss, fits its templates with renderers and colliders and stores it; Add stores one made in code
 * under the same kind of key. Relative names are resolved against the root at the time of the
 * call, so the root belongs before the first Add or Get: after a change the same name leads to
 * another key.
 */
#include "world/CatalogueLibrary.h"

#include "catalogue/ModuleData.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/RenderHandle.h"
#include "engine/scene/SceneObject.h"

#include <map>

namespace
{
struct Library
{
    std::filesystem::path Root = "assets";
    std::map<std::filesystem::path, std::shared_ptr<ModuleData>> Loaded;
};

Library& library()
{
    static Library instance;
    return instance;
}
} // namespace

void CatalogueLibrary::SetAssetsRoot(std::filesystem::path root)
{
    library().Root = std::move(root);
}

const std::filesystem::path& CatalogueLibrary::AssetsRoot()
{
    return library().Root;
}

namespace
{
std::filesystem::path resolve(const std::string& file)
{
    std::filesystem::path path =
        std::filesystem::path(file).is_absolute() ? std::filesystem::path(file) : library().Root / file;
    // Purely textual, so "a/../b" and "b" share one entry, while links on disk are not followed.
    return path.lexically_normal();
}
} // namespace

void CatalogueLibrary::Add(const std::string& file, std::shared_ptr<ModuleData> catalogue)
{
    MakeBlocksSolid(*catalogue);
    library().Loaded[resolve(file)] = std::move(catalogue);
}

std::shared_ptr<ModuleData> CatalogueLibrary::Get(const std::string& file)
{
    if (file.empty())
        throw std::runtime_error("no catalogue file is given");
    std::filesystem::path path = resolve(file);
    auto& loaded = library().Loaded;
    auto found = loaded.find(path);
    if (found == loaded.end())
    {
        std::shared_ptr<ModuleData> catalogue = ModuleData::Load(path);
        catalogue->LoadMeshes(library().Root);
        MakeBlocksSolid(*catalogue);
        // Stored only once loading, meshes and solidifying have all succeeded; an exception on the
        // way leaves no half-made entry.
        found = loaded.emplace(path, std::move(catalogue)).first;
    }
    // Checked on every call, so it also covers catalogues that came in through Add.
    if (!found->second->IsCurrent())
        found->second->AfterLoad();
    return found->second;
}

void CatalogueLibrary::MakeBlocksSolid(ModuleData& catalogue)
{
    if (!catalogue.Prototypes)
        return;
    for (MeshHolder* holder : catalogue.Prototypes->GetComponentsInChildren<MeshHolder>(true))
    {
        if (!holder->Mesh || holder->Mesh->Empty())
            continue;
        SceneObject& block = *holder->Object();
        // Both take the holder's mesh, so every copy of the template shares it: the renderer
        // instances it and the physics builds its collision shape once.
        if (!block.GetComponent<RenderHandle>())
            block.AddComponent<RenderHandle>(nullptr, BlockMaterial());
        if (!block.GetComponent<MeshCollider>())
            block.AddComponent<MeshCollider>();
    }
}

const std::shared_ptr<Material>& CatalogueLibrary::BlockMaterial()
{
    // One material for every block: the meshes carry their colours per vertex.
    static const std::shared_ptr<Material> material = std::make_shared<Material>("Block");
    return material;
}

void CatalogueLibrary::Forget()
{
    // Drops the table's references only; a catalogue lives on while somebody else holds its shared
    // pointer.
    library().Loaded.clear();
}

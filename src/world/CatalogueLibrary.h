#pragma once

#include <filesystem>
#include <memory>
#include <string>

class Material;
class ModuleData;

// The catalogues the game has loaded, by file, kept for the rest of the run: a scene that comes
// back finds its catalogue ready, and a map never outlives the modules it points into. Each
// template gets what a built block needs: a renderer of its mesh (the mesh and one block
// material shared by every copy) and a static collider of the same mesh. Main thread only.
class CatalogueLibrary
{
public:
    // The folder that relative catalogue paths and the catalogues' mesh files are resolved
    // against ("assets" until set).
    static void SetAssetsRoot(std::filesystem::path root);
    static const std::filesystem::path& AssetsRoot();
    // The catalogue of that file (relative to AssetsRoot unless absolute), loaded with its meshes
    // on first use and made current. Throws std::runtime_error (CatalogueError for a bad file)
    // naming the file and the fault; a refused file is tried again on the next call.
    static std::shared_ptr<ModuleData> Get(const std::string& file);
    // Keeps a catalogue made in code under a file name, so that maps naming it use it (tests,
    // tools); its blocks are made solid.
    static void Add(const std::string& file, std::shared_ptr<ModuleData> catalogue);
    // Adds the renderer and collider to every template of catalogue that has a mesh and lacks
    // them (catalogues built in code).
    static void MakeBlocksSolid(ModuleData& catalogue);
    // The material every template's renderer gets: plain white, the meshes carry their colours.
    static const std::shared_ptr<Material>& BlockMaterial();
    // Forgets every loaded catalogue (tests).
    static void Forget();
};

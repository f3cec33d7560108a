#pragma once

#include "catalogue/Module.h"

#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class SceneObject;

// A catalogue file or in-memory catalogue that is not well formed. The message names the file,
// the place in it (module or prototype and field) and what is wrong.
class CatalogueError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws CatalogueError with the message; the raise function of the catalogue's JSON field readers.
[[noreturn]] void RaiseCatalogueError(const std::string& message);

// The module catalogue: every module, and the collection object holding the prototypes' template
// objects. Loaded and made current on the main thread before any map exists; read-only after.
class ModuleData
{
public:
    // Support counts are 16-bit and neighbour lists hold 16-bit indices.
    static constexpr int MAX_MODULES = 32767;

    ModuleData() = default;
    ModuleData(const ModuleData&) = delete;
    ModuleData& operator=(const ModuleData&) = delete;
    ~ModuleData();

    // All modules; Modules[k].Index is k. Never resized once made current.
    std::vector<Module> Modules;
    // The collection object under which the prototypes' templates live.
    std::shared_ptr<SceneObject> Prototypes;

    // The current catalogue's modules (empty when none is current). Any thread may read it.
    static std::span<const Module> Current();
    // The after-load step: makes this catalogue current and rebuilds every module's neighbour
    // lists from its neighbour sets. Throws CatalogueError, making nothing current, for more than
    // MAX_MODULES modules.
    void AfterLoad();
    // The error text for a catalogue of count modules when that is more than MAX_MODULES.
    static std::string TooManyModules(size_t count);
    // Whether this catalogue is the current one.
    bool IsCurrent() const;
    // Stored catalogues need no preparation before saving.
    void BeforeSave() {}

    // Reads a catalogue file, checks it, creates the template objects and runs the after-load
    // step. Throws CatalogueError naming the file, the place and the fault; a refused file never
    // becomes current.
    static std::unique_ptr<ModuleData> Load(const std::filesystem::path& path);
    // Reads, once, the mesh file of every template whose MeshHolder names one but holds no mesh
    // yet, relative to assetsRoot. Throws std::runtime_error naming a file that cannot be read.
    void LoadMeshes(const std::filesystem::path& assetsRoot);
    // Writes the catalogue to a file in the format of docs/catalogue-format.md, the same bytes for
    // the same catalogue. Throws CatalogueError, leaving any earlier file untouched, when the file
    // cannot be written or the catalogue breaks a rule the loader would refuse.
    void Save(const std::filesystem::path& path) const;
};

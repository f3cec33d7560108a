// The block collection: loaded beside the shipped block meshes, connectors guessed, constraints
// resolved.

#include "FuzzSupport.h"
#include "catalogue/BlockKit.h"

#ifndef EC_SOURCE_DIR
#error "EC_SOURCE_DIR must name the source folder"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Quiet();
    // The collection names its meshes relative to its own folder.
    for (const auto& entry : std::filesystem::directory_iterator(EC_SOURCE_DIR "/assets/blocks"))
        if (entry.path().extension() == ".obj")
        {
            std::error_code ignored;
            std::filesystem::create_symlink(entry.path(), Fuzz::Folder() / entry.path().filename(), ignored);
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        BlockKit kit =
            BlockKit::Load(Fuzz::Write("collection.json", Fuzz::Bytes(data, size)), Fuzz::Folder());
        kit.GuessConnectors();
        kit.ResolveConstraints();
    }
    catch (const CatalogueError&)
    {
    }
    return 0;
}

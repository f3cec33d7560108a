// The catalogue file: a file that loads must save, and what it saves must load again and save to
// the same bytes.

#include "FuzzSupport.h"
#include "catalogue/ModuleData.h"
#include "engine/core/JsonFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<ModuleData> first;
    try
    {
        first = ModuleData::Load(Fuzz::Write("catalogue.json", Fuzz::Bytes(data, size)));
    }
    catch (const CatalogueError&)
    {
        return 0;
    }
    const auto saved = Fuzz::Folder() / "saved.json";
    const auto again = Fuzz::Folder() / "saved-again.json";
    first->Save(saved);
    std::unique_ptr<ModuleData> second = ModuleData::Load(saved);
    second->Save(again);
    if (ReadTextFile(saved, "saved") != ReadTextFile(again, "saved again"))
        std::abort();
    return 0;
}

// The catalogue file: a file that loads must save, and what it saves must load again and save to
// the same bytes.

#include "FuzzSupport.h"
#include "catalogue/ModuleData.h"

#include <cstdlib>
#include <sstream>

namespace
{
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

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
    if (readAll(saved) != readAll(again))
        std::abort();
    return 0;
}

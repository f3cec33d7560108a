// The scene list.

#include "FuzzSupport.h"
#include "engine/core/SceneError.h"
#include "engine/scene/SceneList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        // The loader takes a path, so each input goes through a file, which the next run
        // overwrites.
        SceneList::Load(Fuzz::Write("scenes.json", Fuzz::Bytes(data, size)));
    }
    catch (const SceneError&)
    {
    }
    return 0;
}

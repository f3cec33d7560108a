// Input settings (the axis bindings).

#include "FuzzSupport.h"
#include "engine/core/SceneError.h"
#include "engine/input/InputSettings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only SceneError counts as a normal refusal; any other exception escapes and ends the fuzzer
    // with a report.
    try
    {
        InputSettings::Parse(Fuzz::Bytes(data, size), "input.json");
    }
    catch (const SceneError&)
    {
    }
    return 0;
}

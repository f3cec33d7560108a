// Input scripts: parsed, then played for a few frames.

#include "FuzzSupport.h"
#include "engine/core/SceneError.h"
#include "engine/input/InputFrame.h"
#include "engine/input/InputScript.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // SceneError is the accepted answer to bad text; any other exception leaves the function and
    // ends the fuzzer.
    try
    {
        InputScript script = InputScript::Parse(Fuzz::Bytes(data, size), "script.json");
        InputFrame frame;
        // Four polls at 0, 0.5, 1 and 1.5 seconds share one InputFrame.
        for (long i = 0; i < 4; i++)
            script.Poll(i, i * 0.5, frame);
    }
    catch (const SceneError&)
    {
    }
    return 0;
}

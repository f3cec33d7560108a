// A scene file with templates, read with the engine's component types.

#include "FuzzSupport.h"
#include "engine/core/SceneError.h"
#include "engine/loop/EngineComponents.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Quiet();
    RegisterEngineComponents();
    // Templates the inputs may list.
    Fuzz::Write("t.json",
                R"({"name": "T", "children": [{"name": "Part", "components": [{"type": "BoxCollider"}]}]})");
    Fuzz::Write("u.json", R"({"name": "U", "components": [{"type": "PhysicsBody", "Mass": 2}]})");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        SceneLoader::LoadScene(Fuzz::Write("scene.json", Fuzz::Bytes(data, size)), "Fuzz", 0);
    }
    catch (const SceneError&)
    {
    }
    return 0;
}

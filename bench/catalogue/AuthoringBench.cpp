// Cost of fingerprinting block meshes and of guessing connectors against a collection.

#include "catalogue/BoxMeshBuilder.h"
#include "catalogue/Fingerprint.h"
#include "catalogue/ModulePrototype.h"
#include "catalogue/Orientations.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

#include <benchmark/benchmark.h>

namespace
{
// A core with an arm to each face; `variant` changes the arm sizes so blocks differ.
std::shared_ptr<TriangleMesh> armedBlock(int variant)
{
    BoxMeshBuilder builder;
    builder.AddBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    for (int d = 0; d < 6; d++)
    {
        const float size = 0.1f + 0.01f * static_cast<float>((variant * 7 + d * 3) % 40);
        float min[3], max[3];
        const int axis = d % 3;
        min[axis] = d < 3 ? -1.0f : 0.5f;
        max[axis] = d < 3 ? -0.5f : 1.0f;
        const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
        min[a1] = 0.05f, max[a1] = 0.05f + size;
        min[a2] = 0.15f, max[a2] = 0.15f + size;
        builder.AddBox({min[0], min[1], min[2]}, {max[0], max[1], max[2]});
    }
    return builder.BuildShared();
}

void BM_FingerprintSixFaces(benchmark::State& state)
{
    auto mesh = armedBlock(0);
    for (auto _ : state)
        for (int d = 0; d < 6; d++)
        {
            Fingerprint print(*mesh, Orientations::Rotations()[d], d == Orientations::UP);
            benchmark::DoNotOptimize(print.Symmetric);
        }
}
BENCHMARK(BM_FingerprintSixFaces);

// Guessing the last prototype of a collection whose other prototypes are all set; fingerprints
// are cached after the first round, so this is the matching cost.
void BM_GuessConnectors(benchmark::State& state)
{
    auto root = SceneObject::Create("Prototypes");
    std::vector<ModulePrototype*> prototypes;
    for (int i = 0; i < state.range(0); i++)
    {
        SceneObject* object = root->CreateChild("P" + std::to_string(i));
        object->AddComponent<MeshHolder>()->Mesh = armedBlock(i);
        prototypes.push_back(object->AddComponent<ModulePrototype>());
        prototypes.back()->GuessConnectors();
    }
    for (auto _ : state)
    {
        prototypes.back()->GuessConnectors();
        benchmark::DoNotOptimize(prototypes.back()->Left.Connector);
    }
}
BENCHMARK(BM_GuessConnectors)->Arg(8)->Arg(64);
} // namespace

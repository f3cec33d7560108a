/*
 * Times reading and writing module catalogues as JSON, both the one under assets and generated
 * ones of 128 and 1024 prototypes. A generated catalogue is built in memory, saved to a temporary
 * file and handed on by path, so the benchmark that asked for it removes the file at the end.
 * Building and removal stay outside the timed loops.
 */
#include "catalogue/CatalogueBuilder.h"
#include "catalogue/ModuleData.h"
#include "engine/scene/SceneObject.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace
{
// A catalogue of `count` modules in which every module fits every other: the largest neighbour
// sets, so the most words to write and read.
std::filesystem::path writeUniform(int count)
{
    ModuleData data;
    data.Prototypes = SceneObject::Create("Prototypes");
    for (int i = 0; i < count; i++)
    {
        auto* p = data.Prototypes->CreateChild("P" + std::to_string(i))->AddComponent<ModulePrototype>();
        // Equal connectors and equal flags on every prototype leave no face that tells two of them
        // apart.
        for (FaceDetails* face : p->Faces())
            face->Connector = 1;
        for (HorizontalFaceDetails* face : {&p->Left, &p->Back, &p->Right, &p->Forward})
            face->Symmetric = true;
        p->Up.Invariant = p->Down.Invariant = true;
    }
    CatalogueBuilder::CreateModules(data);
    CatalogueBuilder::FillNeighbours(data);
    // The process id and count in the name keep benchmark processes running side by side from
    // overwriting or deleting each other's file.
    auto path = std::filesystem::temp_directory_path() /
                ("ec-bench-catalogue-" + std::to_string(::getpid()) + "-" + std::to_string(count) + ".json");
    data.Save(path);
    return path;
}

void LoadBundledCatalogue(benchmark::State& state)
{
    auto path = std::filesystem::path(EC_SOURCE_DIR) / "assets" / "catalogue.json";
    for (auto _ : state)
        benchmark::DoNotOptimize(ModuleData::Load(path));
}
BENCHMARK(LoadBundledCatalogue)->Unit(benchmark::kMillisecond);

void LoadUniformCatalogue(benchmark::State& state)
{
    auto path = writeUniform(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ModuleData::Load(path));
    // Read before the removal below, since file_size throws when the file is missing.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(LoadUniformCatalogue)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond);

void SaveUniformCatalogue(benchmark::State& state)
{
    auto path = writeUniform(static_cast<int>(state.range(0)));
    auto data = ModuleData::Load(path);
    // Each round overwrites the file the data was loaded from, so only one is left to remove.
    for (auto _ : state)
        data->Save(path);
    std::filesystem::remove(path);
}
BENCHMARK(SaveUniformCatalogue)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond);
} // namespace

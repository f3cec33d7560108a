#pragma once

#include "catalogue/BoundaryConstraint.h"
#include "catalogue/ModuleData.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// Hand-made catalogues and fixture files shared by the catalogue tests.
namespace TestCatalogue
{
// A current catalogue of `count` modules, one prototype each ("P0", "P1", ...) whose faces all
// carry connector 1 (symmetric, invariant), so every neighbour set holds every module. The
// prototype of module i gets probability(i), 1 when no function is given.
std::unique_ptr<ModuleData> Uniform(int count, const std::function<float(int)>& probability = {});

// The small hand-made catalogue that tests/fixtures/catalogue/small.json holds, built in code with
// neighbour sets from the face rule. Not made current.
std::unique_ptr<ModuleData> Small();

// Path of a file under tests/fixtures/catalogue.
std::filesystem::path Fixture(const std::string& name);

// The whole content of a file.
std::string ReadText(const std::filesystem::path& path);

// A fresh directory for one test, removed with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // A path inside the directory.
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    // Writes text to a file in the directory and returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path;
};
} // namespace TestCatalogue

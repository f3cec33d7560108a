/*
 * Builds module catalogues in code and handles the files that tests read and write. A catalogue
 * starts as prototypes on child objects of one collection; once their faces are set,
 * CatalogueBuilder derives the modules and then the neighbour sets, in that order. The file
 * helpers locate checked-in fixtures and give a test its own scratch directory.
 */
#include "CatalogueFixtures.h"

#include "catalogue/CatalogueBuilder.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace TestCatalogue
{
namespace
{
ModulePrototype* addPrototype(SceneObject& collection, const std::string& name, float probability)
{
    auto* prototype = collection.CreateChild(name)->AddComponent<ModulePrototype>();
    prototype->Probability = probability;
    return prototype;
}

// Sets only connector and symmetry, so flags such as Walkable or Flipped keep their values and may
// be set before or after this call.
void sides(ModulePrototype& p, int connector, bool symmetric)
{
    for (HorizontalFaceDetails* face : {&p.Left, &p.Back, &p.Right, &p.Forward})
    {
        face->Connector = connector;
        face->Symmetric = symmetric;
    }
}

void vertical(VerticalFaceDetails& face, int connector, bool invariant, int rotation = 0)
{
    face.Connector = connector;
    face.Invariant = invariant;
    face.Rotation = rotation;
}
} // namespace

std::unique_ptr<ModuleData> Uniform(int count, const std::function<float(int)>& probability)
{
    auto data = std::make_unique<ModuleData>();
    data->Prototypes = SceneObject::Create("Prototypes");
    for (int i = 0; i < count; i++)
    {
        // Calling an empty std::function throws std::bad_function_call, so the default argument
        // has to be tested for here.
        ModulePrototype* p =
            addPrototype(*data->Prototypes, "P" + std::to_string(i), probability ? probability(i) : 1.0f);
        sides(*p, 1, true);
        vertical(p->Up, 1, true);
        vertical(p->Down, 1, true);
    }
    // All faces must be final by now, since later changes to a prototype would not reach the
    // modules and neighbour sets derived here.
    CatalogueBuilder::CreateModules(*data);
    CatalogueBuilder::FillNeighbours(*data);
    data->AfterLoad();
    return data;
}

std::unique_ptr<ModuleData> Small()
{
    auto data = std::make_unique<ModuleData>();
    data->Prototypes = SceneObject::Create("Prototypes");
    SceneObject& collection = *data->Prototypes;

    // Open air: joins itself on every side and sits on anything with connector 2 on top.
    ModulePrototype* air = addPrototype(collection, "Air", 1.0f);
    air->Spawn = false;
    sides(*air, 1, true);
    for (HorizontalFaceDetails* face : {&air->Left, &air->Back, &air->Right, &air->Forward})
        face->Walkable = true;
    vertical(air->Up, 2, true);
    vertical(air->Down, 2, true);

    // No other prototype has a side with connector 3, so only ground fits beside ground. Its
    // bottom 4 matches no top in this catalogue, so nothing fits beneath it.
    ModulePrototype* ground = addPrototype(collection, "Ground", 0.5f);
    sides(*ground, 3, true);
    vertical(ground->Up, 2, true);
    vertical(ground->Down, 4, true);
    ground->Object()->AddComponent<MeshHolder>()->Source = "meshes/ground.obj";

    // A one-handed side pair (5 / 5F), so rows of ramps join left to right.
    ModulePrototype* ramp = addPrototype(collection, "Ramp", 0.25f);
    ramp->Left.Connector = 5;
    ramp->Right.Connector = 5;
    ramp->Right.Flipped = true;
    ramp->Back.Connector = 1;
    ramp->Back.Symmetric = true;
    ramp->Forward.Connector = 6;
    ramp->Forward.Symmetric = true;
    ramp->Forward.Walkable = true;
    ramp->Forward.EnforceWalkableNeighbor = true;
    vertical(ramp->Up, 2, true);
    vertical(ramp->Down, 4, true);
    ramp->Object()->AddComponent<MeshHolder>()->Source = "meshes/ramp.obj";

    // Turned top and bottom faces: a tower stacks on a tower turned one quarter less.
    ModulePrototype* tower = addPrototype(collection, "Tower", 0.1f);
    tower->IsInterior = true;
    sides(*tower, 1, true);
    tower->Forward.Connector = 7;
    tower->Forward.IsOcclusionPortal = true;
    // Exclusions refer to prototypes by pointer, so ramp and air have to be created first. Neither
    // has a side with connector 7, so the connectors alone keep them off this face. The exclusion
    // on Left does remove a pairing, because tower sides with connector 1 would otherwise fit each
    // other.
    tower->Forward.ExcludedNeighbours = {ramp, air};
    tower->Left.ExcludedNeighbours = {tower};
    vertical(tower->Up, 8, false, 1);
    vertical(tower->Down, 8, false, 0);
    tower->Down.Walkable = true;
    tower->Object()->AddComponent<MeshHolder>()->Source = "meshes/tower.obj";

    CatalogueBuilder::CreateModules(*data);
    CatalogueBuilder::FillNeighbours(*data);
    return data;
}

std::filesystem::path Fixture(const std::string& name)
{
    return std::filesystem::path(EC_SOURCE_DIR) / "tests" / "fixtures" / "catalogue" / name;
}

std::string ReadText(const std::filesystem::path& path)
{
    // Binary mode keeps line endings unchanged. A file that cannot be opened gives an empty string
    // rather than an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process id separates test programs running at the same time, the counter separates
// directories within one program. Removing the path first clears anything left by an earlier
// process that had the same id.
TempDir::TempDir()
{
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("ec-catalogue-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

TempDir::~TempDir()
{
    // The overload taking an error_code does not throw on a failed removal, which would end the
    // program from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::filesystem::path TempDir::Write(const std::string& name, const std::string& text) const
{
    std::filesystem::path file = path / name;
    // The temporary stream closes at the end of this statement, so the file is written out before
    // its path is returned. A subdirectory in name has to exist already.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}
// Returned by value, so a caller may edit its copy. No prototype of Uniform or Small has a bottom
// face 5 or a top face 0, so these constraints suit neither catalogue.
std::vector<BoundaryConstraint> CityConstraints()
{
    return {
        {.RelativeY = 0,
         .Direction = BoundaryConstraint::ConstraintDirection::Down,
         .Mode = BoundaryConstraint::ConstraintMode::EnforceConnector,
         .Connector = 5},
        {.RelativeY = -1,
         .Direction = BoundaryConstraint::ConstraintDirection::Up,
         .Mode = BoundaryConstraint::ConstraintMode::EnforceConnector,
         .Connector = 0},
    };
}
} // namespace TestCatalogue

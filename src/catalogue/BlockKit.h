#pragma once

#include "catalogue/BoundaryConstraint.h"
#include "catalogue/ModuleData.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ModulePrototype;
class SceneObject;

// A prototype collection file (docs/block-kit.md) with its meshes: the prototypes in collection
// order under one collection object, the face that must become the closed wall (connector 1) and
// the boundary constraints, which name faces rather than connector numbers. Main thread of an
// authoring tool or a test.
class BlockKit
{
public:
    // A boundary constraint whose connector is the one a named face receives.
    struct FaceConstraint
    {
        BoundaryConstraint Constraint;
        std::string Prototype;
        int Face = 0;
    };

    // The collection object; its children carry the prototypes and their meshes, in file order.
    std::shared_ptr<SceneObject> Collection;
    std::string ClosedWallPrototype;
    int ClosedWallFace = 0;
    std::vector<FaceConstraint> Constraints;

    // Reads the collection file and every mesh it names (relative to the file's folder). Each
    // template's MeshHolder gets the mesh and, as Source, the mesh path relative to assetsRoot.
    // Throws CatalogueError naming the file, the prototype and the field, or the mesh file and fault.
    static BlockKit Load(const std::filesystem::path& path, const std::filesystem::path& assetsRoot);

    // The prototypes in collection order.
    std::vector<ModulePrototype*> Prototypes() const;
    // The prototype with this name, or null.
    ModulePrototype* Find(const std::string& name) const;

    // Guesses the connectors of every prototype in collection order (each one sees the connectors
    // of those before it), then checks that the closed wall face received connector 1. Throws
    // CatalogueError naming the face and the connector it received otherwise.
    void GuessConnectors();
    // The boundary constraints with the connector numbers of the faces they name; call after
    // GuessConnectors.
    std::vector<BoundaryConstraint> ResolveConstraints() const;
    // "RELY:up|down|side:enforce|exclude:CONNECTOR", the form wfc-solve reads.
    static std::string ToText(const BoundaryConstraint& constraint);
    // Reads that form ("-1:up:enforce:0"); on a fault returns nothing and says what is wrong in
    // error. The layer and the connector must be 32-bit integers, the connector not negative.
    static std::optional<BoundaryConstraint> ParseConstraint(const std::string& text, std::string& error);

    // Face names in direction order: Left, Down, Back, Right, Up, Forward.
    static const char* FaceName(int direction);

private:
    std::string label;
};

#pragma once

#include "catalogue/HorizontalFaceDetails.h"
#include "catalogue/VerticalFaceDetails.h"
#include "engine/mesh/TriangleMesh.h"
#include "engine/scene/Component.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

class Fingerprint;

// The block type on a template scene object: its selection weight, whether it is built and
// whether it is interior, and the six faces. Read-only while maps use the catalogue.
class ModulePrototype : public ComponentOf<ModulePrototype>
{
public:
    // Defaults: probability 1, spawned, not interior, fresh empty faces.
    ModulePrototype();
    // A copy with copies of the faces (a template copied into a scene keeps its own faces).
    ModulePrototype(const ModulePrototype& other);
    ModulePrototype& operator=(const ModulePrototype&) = delete;

    // Relative weight of the prototype's modules when a slot is collapsed (greater than 0).
    float Probability = 1.0f;
    // Whether a slot holding one of its modules gets a built object (false for air).
    bool Spawn = true;
    // Whether the block is the inside of a building (rooms and their occlusion portals).
    bool IsInterior = false;
    // The face towards -x in the prototype's own frame.
    HorizontalFaceDetails Left;
    // The face towards -y.
    VerticalFaceDetails Down;
    // The face towards -z.
    HorizontalFaceDetails Back;
    // The face towards +x.
    HorizontalFaceDetails Right;
    // The face towards +y.
    VerticalFaceDetails Up;
    // The face towards +z.
    HorizontalFaceDetails Forward;

    // The six faces in direction order: Left, Down, Back, Right, Up, Forward.
    std::array<FaceDetails*, 6> Faces() { return {&Left, &Down, &Back, &Right, &Up, &Forward}; }
    // The six faces in direction order, read only.
    std::array<const FaceDetails*, 6> Faces() const { return {&Left, &Down, &Back, &Right, &Up, &Forward}; }
    // Whether at least one face has a connector other than 0.
    bool ConnectorsSet() const;
    // Replaces the faces with fresh ones (connector 0, flags false, rotation 0, no fingerprint,
    // no excluded neighbours).
    void Reset();

    // Authoring operations: main thread of the authoring tool only, never while maps generate.

    // Connector number -> the fingerprint registered for it (the first face seen with that number),
    // enumerated in the order the numbers were added. Local to one GuessConnectors call.
    using ConnectorTable = std::vector<std::pair<int, std::shared_ptr<const Fingerprint>>>;

    // The shared mesh of the mesh holder on this prototype's own object (not a copy). Without
    // one: a new empty mesh when createEmptyFallbackMesh is set, else null.
    std::shared_ptr<TriangleMesh> GetMesh(bool createEmptyFallbackMesh) const;
    // Fingerprints the six faces from the mesh (an empty mesh when there is none) unless every
    // face already has one. Fingerprints are kept until Reset; a later mesh change is not seen.
    // Throws std::invalid_argument for a mesh whose triangles refer to missing vertices.
    void EnsureFingerprints();
    // Assigns connector numbers and flags to all six faces by matching their fingerprints against
    // the connectors of the collection's other prototypes that have connectors set and of this
    // prototype's earlier faces; unmatched faces get the smallest number not yet in use. Only this
    // prototype's connector fields change (other prototypes get their fingerprints filled). Throws
    // as EnsureFingerprints does, before changing any connector.
    void GuessConnectors();
    // Whether the prototype turned r1 quarter turns presents the same faces as turned r2 (both
    // 0..3): top and bottom invariant and the same side connectors in fitting form. Throws
    // std::out_of_range for a negative turn.
    bool CompareRotatedVariants(int r1, int r2) const;
    // The prototypes this one is authored with: every prototype on its object's parent or on an
    // active descendant of the parent, depth first, an object before its children. A prototype
    // whose object has no parent (or that is on no object) is a collection of its own.
    std::vector<ModulePrototype*> GetCollection();

private:
    friend struct ModulePrototypeTestAccess;

    // The smallest connector number n >= 0 that is not a key of the table.
    static int getNewConnector(const ConnectorTable& table);
};

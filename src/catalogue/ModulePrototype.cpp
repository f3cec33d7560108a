/*
 * Holds a block's six faces and works out which of them share a connector by comparing mesh
 * fingerprints. GuessConnectors gathers one reference shape per connector from the other
 * prototypes in the collection, then gives each of its own faces the number of a matching shape or
 * a fresh one. Fingerprints are built on demand and cached in the faces until Reset replaces them.
 * CompareRotatedVariants reads no geometry, so it depends on connectors and flags being set
 * beforehand.
 */
#include "catalogue/ModulePrototype.h"

#include "catalogue/Fingerprint.h"
#include "catalogue/Orientations.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

ModulePrototype::ModulePrototype()
{
    Reset();
}

// The faces are copied by value, but their cached fingerprints are shared with the source, which
// works because a fingerprint never changes once made.
ModulePrototype::ModulePrototype(const ModulePrototype& other)
    : ComponentOf<ModulePrototype>(other), Probability(other.Probability), Spawn(other.Spawn),
      IsInterior(other.IsInterior), Left(other.Left), Down(other.Down), Back(other.Back), Right(other.Right),
      Up(other.Up), Forward(other.Forward)
{
}

bool ModulePrototype::ConnectorsSet() const
{
    for (const FaceDetails* face : Faces())
        if (face->Connector != 0)
            return true;
    return false;
}

// Fresh face objects also drop the cached fingerprints, so the next EnsureFingerprints builds them
// from the mesh of that moment. Probability, Spawn and IsInterior are kept.
void ModulePrototype::Reset()
{
    Up = VerticalFaceDetails();
    Down = VerticalFaceDetails();
    Right = HorizontalFaceDetails();
    Left = HorizontalFaceDetails();
    Forward = HorizontalFaceDetails();
    Back = HorizontalFaceDetails();
    for (FaceDetails* face : Faces())
        face->ExcludedNeighbours.clear();
}

std::shared_ptr<TriangleMesh> ModulePrototype::GetMesh(bool createEmptyFallbackMesh) const
{
    if (const SceneObject* object = Object())
        if (const MeshHolder* holder = object->GetComponent<MeshHolder>(); holder && holder->Mesh)
            return holder->Mesh;
    return createEmptyFallbackMesh ? std::make_shared<TriangleMesh>() : nullptr;
}

void ModulePrototype::EnsureFingerprints()
{
    // Every face is checked, not just the first: a face whose details were replaced on their own
    // would otherwise keep no fingerprint and break the matching.
    bool complete = true;
    for (const FaceDetails* face : Faces())
        complete = complete && face->Fingerprint != nullptr;
    if (complete)
        return;
    // One missing fingerprint causes all six to be rebuilt. The empty fallback mesh yields empty
    // edge lists, so a prototype without a mesh still has fingerprints to compare.
    std::shared_ptr<TriangleMesh> mesh = GetMesh(true);
    const auto& rotations = Orientations::Rotations();
    auto faces = Faces();
    for (int i = 0; i < 6; i++)
        faces[i]->Fingerprint = std::make_shared<::Fingerprint>(*mesh, rotations[i], i == Orientations::UP);
}

std::vector<ModulePrototype*> ModulePrototype::GetCollection()
{
    const SceneObject* object = Object();
    const SceneObject* parent = object ? object->GetParent() : nullptr;
    if (!parent)
        return {this};
    // The parent itself counts whatever its own active flag; below it only active objects.
    std::vector<ModulePrototype*> collection = parent->GetComponents<ModulePrototype>();
    for (const auto& child : parent->GetChildren())
    {
        std::vector<ModulePrototype*> found = child->GetComponentsInChildren<ModulePrototype>();
        collection.insert(collection.end(), found.begin(), found.end());
    }
    return collection;
}

int ModulePrototype::getNewConnector(const ConnectorTable& table)
{
    // Finds the smallest number not in the table, filling gaps: 0, 1 and 3 give 2.
    for (int n = 0;; n++)
    {
        bool used = false;
        for (const auto& entry : table)
            used = used || entry.first == n;
        if (!used)
            return n;
    }
}

namespace
{
void addToTable(ModulePrototype::ConnectorTable& table, int connector,
                std::shared_ptr<const Fingerprint> fingerprint)
{
    // The first shape seen for a connector stays its reference; later faces with that number add
    // nothing.
    for (const auto& entry : table)
        if (entry.first == connector)
            return;
    table.emplace_back(connector, std::move(fingerprint));
}

// A side face takes the first connector whose reference shape it shows, as it is or mirrored.
bool matchSideFace(HorizontalFaceDetails& face, const Fingerprint& f,
                   const ModulePrototype::ConnectorTable& table)
{
    for (const auto& [connector, g] : table)
    {
        if (g->Symmetric != f.Symmetric)
            continue;
        if (Fingerprint::Compare(g->Base, f.Base))
        {
            face.Connector = connector;
            face.Symmetric = g->Symmetric;
            face.Flipped = false;
            return true;
        }
        // A symmetric shape equals its mirror image, so a second comparison could only help an
        // unsymmetric one.
        if (!g->Symmetric && Fingerprint::Compare(g->Base, f.Flipped))
        {
            face.Connector = connector;
            face.Symmetric = false;
            face.Flipped = true;
            return true;
        }
    }
    return false;
}

// A top or bottom face is compared with every connector's turned reference shapes; the last
// matching connector wins, and within it the smallest turn.
bool matchVerticalFace(VerticalFaceDetails& face, const Fingerprint& f,
                       const ModulePrototype::ConnectorTable& table)
{
    bool matched = false;
    for (const auto& [connector, g] : table)
    {
        if (g->Invariant != f.Invariant)
            continue;
        const int turns = f.Invariant ? 1 : 4;
        // The break leaves only the loop over turns, so later connectors are still tried: matches
        // with connector 4 at turn 0 and then connector 7 at turns 1 and 3 end as connector 7,
        // rotation 1.
        for (int r = 0; r < turns; r++)
            if (Fingerprint::Compare(g->Rotated[r], f.Base))
            {
                face.Connector = connector;
                face.Rotation = r;
                face.Invariant = f.Invariant;
                matched = true;
                break;
            }
    }
    return matched;
}
} // namespace

void ModulePrototype::GuessConnectors()
{
    // Without a parent the collection is this prototype alone, so its faces are numbered only
    // against each other, starting from 0.
    ConnectorTable table;
    for (ModulePrototype* other : GetCollection())
    {
        // This prototype's own old numbers must not steer the new guess, and a prototype with only
        // zeros has no assignment to offer.
        if (other == this || !other->ConnectorsSet())
            continue;
        other->EnsureFingerprints();
        for (const FaceDetails* face : other->Faces())
            addToTable(table, face->Connector, face->Fingerprint);
    }

    EnsureFingerprints();
    for (FaceDetails* face : Faces())
    {
        std::shared_ptr<const Fingerprint> f = face->Fingerprint;
        if (auto* side = dynamic_cast<HorizontalFaceDetails*>(face))
        {
            if (!matchSideFace(*side, *f, table))
            {
                side->Connector = getNewConnector(table);
                side->Flipped = false;
                side->Symmetric = f->Symmetric;
                // Adding the new shape at once lets the faces after this one match it: with 0, 1
                // and 3 taken, this face gets 2, and a later mirrored copy gets 2 as well, with
                // Flipped set.
                addToTable(table, side->Connector, f);
            }
        }
        else if (auto* vertical = dynamic_cast<VerticalFaceDetails*>(face))
        {
            if (!matchVerticalFace(*vertical, *f, table))
            {
                vertical->Connector = getNewConnector(table);
                vertical->Rotation = 0;
                vertical->Invariant = f->Invariant;
                addToTable(table, vertical->Connector, f);
            }
        }
    }
}

// Judges from the faces alone whether turns r1 and r2 give the same block. A top or bottom that
// changes with a quarter turn rules this out at once; otherwise the side faces shown towards each
// horizontal direction are compared in pairs.
bool ModulePrototype::CompareRotatedVariants(int r1, int r2) const
{
    if (!Up.Invariant || !Down.Invariant)
        return false;
    const auto faces = Faces();
    for (int d : Orientations::HorizontalDirections)
    {
        const auto* a = static_cast<const HorizontalFaceDetails*>(faces[Orientations::Rotate(d, r1)]);
        const auto* b = static_cast<const HorizontalFaceDetails*>(faces[Orientations::Rotate(d, r2)]);
        if (a->Connector != b->Connector)
            return false;
        // Flipped counts only between two unsymmetric faces, so 3 and 3F differ here.
        if (!a->Symmetric && !b->Symmetric && a->Flipped != b->Flipped)
            return false;
    }
    return true;
}

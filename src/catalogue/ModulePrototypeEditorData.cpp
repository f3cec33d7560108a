/*
 * Looks through a prototype's collection for a block that could stand against one face of the
 * edited prototype. The constructor records the collection with a handle to each member's object,
 * and each hint request walks that list in order and stops at the first fit. The edited prototype,
 * members whose object is gone and pairs in which either face excludes the other are passed over.
 * Side faces are tried at four turns, while top and bottom faces get one computed turn. Meshes
 * come from a cache that the requests share.
 */
#include "catalogue/ModulePrototypeEditorData.h"

#include "catalogue/ModulePrototype.h"
#include "catalogue/Orientations.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace
{
bool excludes(const FaceDetails& face, const ModulePrototype* prototype)
{
    const auto& excluded = face.ExcludedNeighbours;
    return std::find(excluded.begin(), excluded.end(), prototype) != excluded.end();
}
} // namespace

ModulePrototypeEditorData::ModulePrototypeEditorData(::ModulePrototype& modulePrototype)
    : ModulePrototype(&modulePrototype), edited(makeMember(&modulePrototype))
{
    for (::ModulePrototype* prototype : modulePrototype.GetCollection())
        prototypes.push_back(makeMember(prototype));
}

ModulePrototypeEditorData::Member ModulePrototypeEditorData::makeMember(::ModulePrototype* prototype)
{
    // OnObject is recorded now because an empty handle alone could not tell a prototype that never
    // had an object from one whose object was destroyed later.
    return {prototype, ObjectHandle(prototype->Object()), prototype->Object() != nullptr};
}

std::shared_ptr<TriangleMesh> ModulePrototypeEditorData::getMesh(const ::ModulePrototype& modulePrototype)
{
    // A prototype without a mesh is remembered as such, too.
    auto found = meshes.find(&modulePrototype);
    if (found != meshes.end())
        return found->second;
    // Passing false asks for no fallback mesh, so the result may be null. A fitting neighbour
    // without a mesh still ends the search and yields its turn with a null mesh.
    std::shared_ptr<TriangleMesh> mesh = modulePrototype.GetMesh(false);
    meshes.emplace(&modulePrototype, mesh);
    return mesh;
}

ModulePrototypeEditorData::ConnectorHint ModulePrototypeEditorData::GetConnectorHint(int direction)
{
    if (direction < 0 || direction > 5)
        throw std::out_of_range("ModulePrototypeEditorData::GetConnectorHint: direction " +
                                std::to_string(direction) + " is not 0..5");
    // The prototypes are components of their objects: once an object is destroyed its prototype
    // may be freed, so it is neither read nor hinted.
    if (!alive(edited))
        return {};
    const FaceDetails& face = *edited.Prototype->Faces()[direction];

    if (const auto* side = dynamic_cast<const HorizontalFaceDetails*>(&face))
    {
        for (const Member& member : prototypes)
        {
            const ::ModulePrototype* other = member.Prototype;
            if (other == edited.Prototype || !alive(member) || excludes(face, other))
                continue;
            // Turns are tried upwards, so the smallest fitting one wins. For direction 0 (left), r
            // = 0, 1, 2, 3 examines the other prototype's faces 3, 5, 0 and 2.
            for (int r = 0; r < 4; r++)
            {
                // The face that the other prototype, turned r quarter turns, shows back.
                const auto& facing = static_cast<const HorizontalFaceDetails&>(
                    *other->Faces()[Orientations::Rotate(direction, r + 2)]);
                if (excludes(facing, edited.Prototype) || facing.Connector != side->Connector)
                    continue;
                // Two symmetric faces fit as they are; any other pair needs exactly one of the two
                // to be flipped.
                if ((side->Symmetric && facing.Symmetric) || side->Flipped != facing.Flipped)
                    return {r, getMesh(*other)};
            }
        }
        return {};
    }

    const auto& vertical = static_cast<const VerticalFaceDetails&>(face);
    for (const Member& member : prototypes)
    {
        const ::ModulePrototype* other = member.Prototype;
        if (other == edited.Prototype || !alive(member) || excludes(face, other))
            continue;
        // Turning about +y leaves top and bottom in place, so one face per neighbour is enough:
        // direction 4 (up) meets face 1 (down). With Rotation 1 here and 3 on the facing side, the
        // hint's turn is -2.
        const auto& facing =
            static_cast<const VerticalFaceDetails&>(*other->Faces()[Orientations::Opposite(direction)]);
        if (excludes(facing, edited.Prototype))
            continue;
        // The turn is the plain difference, not reduced to 0..3; invariance is not consulted.
        if (facing.Connector == vertical.Connector)
            return {vertical.Rotation - facing.Rotation, getMesh(*other)};
    }
    return {};
}

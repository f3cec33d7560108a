#pragma once

#include "engine/mesh/TriangleMesh.h"
#include "engine/scene/SceneObject.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class ModulePrototype;

// For one prototype being edited, finds for each face a block of its collection that could stand
// against it, to be shown next to the face. The collection is captured at construction and the
// meshes at first use; later additions are not seen. Prototypes destroyed in the meantime are
// passed over. Main thread of the authoring tool only.
class ModulePrototypeEditorData
{
public:
    // A neighbour to show against a face: its mesh (null when none was found or it has no mesh)
    // and the quarter turns about +y at which to show it (for top and bottom faces -3..3).
    struct ConnectorHint
    {
        // The empty hint: no mesh, rotation 0.
        ConnectorHint() = default;
        ConnectorHint(int rotation, std::shared_ptr<TriangleMesh> mesh)
            : Mesh(std::move(mesh)), Rotation(rotation)
        {
        }

        std::shared_ptr<TriangleMesh> Mesh;
        int Rotation = 0;
    };

    // Captures the collection of modulePrototype (see ModulePrototype::GetCollection).
    explicit ModulePrototypeEditorData(::ModulePrototype& modulePrototype);

    // The edited prototype; read, never changed.
    ::ModulePrototype* const ModulePrototype;

    // The hint for the edited prototype's face at `direction`: the first prototype of the
    // collection (never the edited one) whose facing face has the same connector in fitting form,
    // for side faces at the smallest fitting turn. The empty hint when none fits or the edited
    // prototype was destroyed. Throws std::out_of_range for a direction outside 0..5.
    ConnectorHint GetConnectorHint(int direction);

private:
    struct Member
    {
        ::ModulePrototype* Prototype;
        // Tells whether the prototype's object (and with it the prototype) still exists.
        ObjectHandle Object;
        // A prototype on no object cannot be destroyed under us.
        bool OnObject;
    };

    // The prototype's mesh or null, looked up once and then kept.
    std::shared_ptr<TriangleMesh> getMesh(const ::ModulePrototype& modulePrototype);
    static bool alive(const Member& member) { return !member.OnObject || member.Object.Get() != nullptr; }
    static Member makeMember(::ModulePrototype* prototype);

    Member edited;
    std::vector<Member> prototypes;
    std::unordered_map<const ::ModulePrototype*, std::shared_ptr<TriangleMesh>> meshes;
};

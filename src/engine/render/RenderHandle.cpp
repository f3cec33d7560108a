/*
 * Mesh and material are resolved lazily: the mesh is looked up at each call, and the material
 * stays shared until GetMaterial makes a private copy. ownsMaterial alone tells the two states
 * apart.
 */
#include "engine/render/RenderHandle.h"

#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

RenderHandle::RenderHandle(std::shared_ptr<TriangleMesh> mesh, std::shared_ptr<Material> material)
    : Mesh(std::move(mesh)), material(std::move(material))
{
}

// A copy (template instantiation) shares the source's material, own copy or not; it makes its own
// copy only when asked, like every renderer.
RenderHandle::RenderHandle(const RenderHandle& other)
    : ComponentOf<RenderHandle>(other), Shadows(other.Shadows), Mesh(other.Mesh), material(other.material)
{
}

const std::shared_ptr<TriangleMesh>& RenderHandle::GetMesh() const
{
    // Static, because the method returns a reference that must outlive the call.
    static const std::shared_ptr<TriangleMesh> NONE;
    if (Mesh)
        return Mesh;
    if (SceneObject* object = Object())
        if (auto* holder = object->GetComponent<MeshHolder>())
            return holder->Mesh;
    return NONE;
}

void RenderHandle::SetSharedMaterial(std::shared_ptr<Material> value)
{
    material = std::move(value);
    // Without this, GetMaterial would hand out the shared material and edits would reach its other
    // users.
    ownsMaterial = false;
}

Material& RenderHandle::GetMaterial()
{
    if (!ownsMaterial)
    {
        // Handles copied from this one earlier keep the previous material.
        material = material ? std::make_shared<Material>(*material) : std::make_shared<Material>();
        ownsMaterial = true;
    }
    return *material;
}

std::vector<RenderHandle*> RenderHandle::GetRenderers(const SceneObject& object)
{
    return object.GetComponentsInChildren<RenderHandle>(false);
}

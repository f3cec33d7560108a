#pragma once

#include "engine/mesh/TriangleMesh.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

class SceneObject;

// How a renderer takes part in a frame.
enum class ShadowMode
{
    Normal,      // drawn and casting shadows
    ShadowsOnly, // not drawn, still casting shadows
};

// One renderer of a scene object: draws a mesh (its own, or else the MeshHolder's on the same
// object) with a material. Copies of a template share mesh and material. A renderer whose own
// enabled flag is off (SetEnabled(false); culling toggles it) neither draws nor casts shadows.
// Main thread only.
class RenderHandle : public ComponentOf<RenderHandle>
{
public:
    RenderHandle() = default;
    // A renderer of the given mesh (null: the object's MeshHolder) with the shared material.
    RenderHandle(std::shared_ptr<TriangleMesh> mesh, std::shared_ptr<Material> material);
    // A copy for a template's instance: same mesh, material (shared, even an own copy), flags.
    RenderHandle(const RenderHandle& other);
    RenderHandle& operator=(const RenderHandle&) = delete;

    // Normal or shadows-only.
    ShadowMode Shadows = ShadowMode::Normal;
    // The renderer's own mesh; when null, the mesh of the object's MeshHolder is drawn.
    std::shared_ptr<TriangleMesh> Mesh;

    // The mesh that is drawn: Mesh, else the MeshHolder's; null when there is none.
    const std::shared_ptr<TriangleMesh>& GetMesh() const;
    // The material that is drawn (the own copy once made, else the shared one); may be null, which
    // draws in opaque white.
    const std::shared_ptr<Material>& GetDrawnMaterial() const { return material; }
    // The shared material; after GetMaterial() made a copy this is the copy, as for any renderer
    // that no longer follows the original.
    const std::shared_ptr<Material>& GetSharedMaterial() const { return material; }
    // Uses the given material, shared with its other users; forgets any own copy.
    void SetSharedMaterial(std::shared_ptr<Material> value);
    // The renderer's own material: on the first call a copy of the shared material (opaque white
    // when there is none) is made, so changes affect this renderer only.
    Material& GetMaterial();
    // Whether GetMaterial() has made an own copy.
    bool HasOwnMaterial() const { return ownsMaterial; }

    // The render handles of object and of its descendants that are active in the scene, depth
    // first; none when the object itself is inactive.
    static std::vector<RenderHandle*> GetRenderers(const SceneObject& object);

private:
    std::shared_ptr<Material> material;
    bool ownsMaterial = false;
};

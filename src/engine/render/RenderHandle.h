#pragma once

#include "engine/math/Box.h"
#include "engine/math/Mat4.h"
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
    // The scene lists its live renderers (Scene::ForEachLive), so drawing a running scene walks
    // no scene graph.
    using IndexedAs = RenderHandle;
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
    friend class Renderer;
    // What a renderer worked out when it last drew this one from the scene's list: the world
    // matrix and world bounds stay valid while the object's transform stamp, the drawn mesh and
    // the mesh generation stay the same, so a city standing still costs no matrix products.
    struct DrawCache
    {
        bool Valid = false;
        uint64_t Stamp = 0;
        uint64_t MeshGeneration = 0;
        const TriangleMesh* Mesh = nullptr;
        Mat4 World;
        Box Bounds;
    };

    std::shared_ptr<Material> material;
    bool ownsMaterial = false;
    // Not copied: a copy is another object and works its matrix out afresh.
    DrawCache drawCache;
};

/*
 * Builds the fixed scene by hand: each object is a child of one root, and its mesh and material
 * hang on a render handle. Two local helpers make the plain materials and the boxes, and Build
 * calls them with literal positions and sizes. Build returns the root, which owns the whole tree,
 * and hands the camera back through its reference parameter.
 */
#include "render-demo/DemoScene.h"

#include "engine/render/Material.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/render/RenderHandle.h"
#include "engine/scene/CameraHandle.h"

namespace
{
// Makes a new material on every call, so objects share one only when the same pointer is passed to
// both, as the two red boxes do.
std::shared_ptr<Material> coloured(const char* name, Color color)
{
    auto material = std::make_shared<Material>(name);
    material->SetColor("_Color", color);
    return material;
}

RenderHandle* addBox(SceneObject& root, const char* name, Vec3 position, Vec3 size,
                     std::shared_ptr<Material> material)
{
    SceneObject* object = root.CreateChild(name);
    // The boxes that stand on the ground get a y of half their height: the pillar is 2 high and
    // sits at y 1.
    object->SetLocalPosition(position);
    return object->AddComponent<RenderHandle>(PrimitiveMeshes::Box(size.x, size.y, size.z),
                                              std::move(material));
}
} // namespace

std::shared_ptr<SceneObject> DemoScene::Build(CameraHandle*& camera)
{
    auto root = SceneObject::Create("Demo");
    SceneObject* ground = root->CreateChild("Ground");
    ground->AddComponent<RenderHandle>(PrimitiveMeshes::Quad(80.0f, Color(0.55f, 0.6f, 0.5f)),
                                       coloured("Ground", Color::White()));

    auto shared = coloured("Shared red", Color(0.85f, 0.2f, 0.15f));
    addBox(*root, "Red cube", {-3, 0.5f, 2}, {1, 1, 1}, shared);
    addBox(*root, "Red pillar", {-1.2f, 1.0f, 4}, {1, 2, 1}, shared);
    addBox(*root, "Blue cube", {1.5f, 0.75f, 1}, {1.5f, 1.5f, 1.5f},
           coloured("Blue", Color(0.2f, 0.35f, 0.9f)));
    addBox(*root, "Yellow slab", {3.5f, 0.25f, 3.5f}, {2, 0.5f, 2},
           coloured("Yellow", Color(0.95f, 0.8f, 0.2f)));

    // A checkered block: the texture repeats once per world unit.
    auto checker = std::make_shared<Texture>(2, 2, Color(0.9f, 0.9f, 0.9f));
    checker->Name = "Checker";
    checker->FilterNearest = true;
    checker->SetPixel(1, 0, Color(0.3f, 0.3f, 0.35f));
    checker->SetPixel(0, 1, Color(0.3f, 0.3f, 0.35f));
    auto checkered = coloured("Checker", Color::White());
    checkered->SetTexture("_MainTex", checker);
    checkered->SetTextureScale("_MainTex", {0.5f, 0.5f});
    addBox(*root, "Checker block", {0, 1.5f, 7}, {3, 3, 1}, checkered);

    // Only its shadow shows, on the ground in front of the blue cube.
    RenderHandle* ghost =
        addBox(*root, "Shadow caster", {-0.5f, 2.5f, -1}, {1, 1, 1}, coloured("Ghost", Color::Green()));
    ghost->Shadows = ShadowMode::ShadowsOnly;

    SceneObject* eye = root->CreateChild("Camera");
    eye->SetLocalPosition({0, 4, -7});
    eye->SetLocalRotation(Quat::LookRotation(Vec3{0, 1, 3} - Vec3{0, 4, -7}));
    // A borrowed pointer into the tree, valid only while the caller keeps root alive.
    camera = eye->AddComponent<CameraHandle>();
    return root;
}

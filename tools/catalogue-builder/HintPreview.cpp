/*
 * Builds a throwaway scene with the prototype's block at the origin and its hinted neighbours
 * around it. One camera then visits two opposite corners in turn, and each rendered frame is read
 * back and copied into its half of a single picture. The PNG is written once both halves are
 * filled.
 */
#include "HintPreview.h"

#include "catalogue/ModulePrototype.h"
#include "catalogue/ModulePrototypeEditorData.h"
#include "catalogue/Orientations.h"
#include "engine/core/Extensions.h"
#include "engine/render/HeadlessSurface.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/RenderHandle.h"
#include "engine/render/Renderer.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/SceneObject.h"

#include <cstring>

void HintPreview::Write(ModulePrototype& prototype, const std::string& path, int width, int height)
{
    auto scene = SceneObject::Create("Preview");
    auto edited = std::make_shared<Material>();
    // Hinted neighbours are drawn a little darker, so the edited block stands out.
    auto neighbour = std::make_shared<Material>();
    neighbour->SetColor("_Color", Color(0.6f, 0.6f, 0.65f));
    scene->CreateChild(prototype.Object()->Name)->AddComponent<RenderHandle>(prototype.GetMesh(true), edited);

    ModulePrototypeEditorData editor(prototype);
    for (int d = 0; d < 6; d++)
    {
        ModulePrototypeEditorData::ConnectorHint hint = editor.GetConnectorHint(d);
        // A face whose hint has no mesh is left bare in the picture.
        if (!hint.Mesh)
            continue;
        SceneObject* beside = scene->CreateChild(Orientations::Names[d].data());
        beside->SetLocalPosition(Extensions::ToVector3(Orientations::Direction()[d]) * 2.0f);
        beside->SetLocalRotation(Quat::Euler(0, 90.0f * hint.Rotation, 0));
        beside->AddComponent<RenderHandle>(hint.Mesh, neighbour);
    }

    // Integer halving keeps both views equal: a width of 1201 gives two views of 600 and a picture
    // 1200 wide.
    const int viewWidth = width / 2;
    HeadlessSurface surface(viewWidth, height);
    Renderer renderer;
    renderer.Settings.ShadowDistance = 12.0f;
    auto eye = SceneObject::Create("Eye");
    auto* camera = eye->AddComponent<CameraHandle>();
    camera->FieldOfView = 50.0f;
    Image picture(2 * viewWidth, height);
    const Vec3 corners[] = {{6.5f, 5.0f, -7.5f}, {-6.5f, 5.0f, 7.5f}};
    for (int view = 0; view < 2; view++)
    {
        eye->SetWorldPosition(corners[view]);
        // The negated corner points from the eye back to the origin, where the edited block
        // stands.
        eye->SetWorldRotation(Quat::LookRotation(-corners[view]));
        surface.BeginFrame();
        renderer.Render(*scene, *camera, viewWidth, height);
        // The pixels are read before EndFrame, while the frame just drawn is still current.
        Image frame = Image::ReadFramebuffer(viewWidth, height);
        surface.EndFrame();
        // Rows are copied one at a time, four bytes per pixel, because a picture row is twice as
        // long as a frame row. View 1 starts at x = viewWidth.
        for (int y = 0; y < height; y++)
            std::memcpy(picture.At(view * viewWidth, y), frame.At(0, y), 4 * static_cast<size_t>(viewWidth));
    }
    picture.WritePng(path);
}

#include "CityPictures.h"

#include "catalogue/Module.h"
#include "catalogue/ModulePrototype.h"
#include "engine/math/Quat.h"
#include "engine/render/HeadlessSurface.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/render/RenderHandle.h"
#include "engine/render/Renderer.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/SceneObject.h"
#include "solver/AbstractMap.h"
#include "solver/Slot.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace
{
// The mesh of a block: the one its template holds, else a cube in a colour of its name.
std::shared_ptr<TriangleMesh> meshOf(const Module& module,
                                     std::map<const ModulePrototype*, std::shared_ptr<TriangleMesh>>& cache)
{
    auto found = cache.find(module.Prototype);
    if (found != cache.end())
        return found->second;
    std::shared_ptr<TriangleMesh> mesh = module.Prototype->GetMesh(false);
    if (!mesh)
    {
        size_t hash = std::hash<std::string>{}(module.Prototype->Object()->Name);
        Color tint{0.35f + (hash & 0xFF) / 400.0f, 0.35f + ((hash >> 8) & 0xFF) / 400.0f,
                   0.35f + ((hash >> 16) & 0xFF) / 400.0f};
        mesh = PrimitiveMeshes::Box(1.9f, 1.9f, 1.9f, tint);
    }
    cache[module.Prototype] = mesh;
    return mesh;
}

void renderView(Renderer& renderer, HeadlessSurface& surface, const SceneObject& city, SceneObject& eye,
                Vec3 from, Vec3 to, Image& picture, int left)
{
    eye.SetWorldPosition(from);
    eye.SetWorldRotation(Quat::LookRotation(to - from));
    auto* camera = eye.GetComponent<CameraHandle>();
    surface.BeginFrame();
    renderer.Render(city, *camera, surface.Width(), surface.Height());
    Image frame = Image::ReadFramebuffer(surface.Width(), surface.Height());
    surface.EndFrame();
    for (int y = 0; y < frame.Height(); y++)
        std::memcpy(picture.At(left, y), frame.At(0, y), 4 * static_cast<size_t>(frame.Width()));
}
} // namespace

void CityPictures::Write(AbstractMap& map, Vec3i lo, Vec3i hi, const std::string& path, int width, int height)
{
    auto city = SceneObject::Create("City");
    std::map<const ModulePrototype*, std::shared_ptr<TriangleMesh>> meshes;
    auto material = std::make_shared<Material>();
    for (int x = lo.x; x <= hi.x; x++)
        for (int y = lo.y; y <= hi.y; y++)
            for (int z = lo.z; z <= hi.z; z++)
            {
                Slot* slot = map.GetSlot({x, y, z});
                if (!slot || !slot->Collapsed() || !slot->Module->Prototype->Spawn)
                    continue;
                SceneObject* block = city->CreateChild(slot->Module->Name);
                const float size = AbstractMap::BLOCK_SIZE;
                block->SetLocalPosition({size * x, size * y + size / 2, size * z});
                block->SetLocalRotation(Quat::Euler(0, 90.0f * slot->Module->Rotation, 0));
                block->AddComponent<RenderHandle>(meshOf(*slot->Module, meshes), material);
            }

    const int viewWidth = width / 2;
    HeadlessSurface surface(viewWidth, height);
    Renderer renderer;
    auto eye = SceneObject::Create("Eye");
    eye->AddComponent<CameraHandle>()->FieldOfView = 55.0f;
    Image picture(2 * viewWidth, height);

    const float size = AbstractMap::BLOCK_SIZE;
    const Vec3 low{size * lo.x, 0, size * lo.z};
    const Vec3 high{size * hi.x, size * (hi.y + 1), size * hi.z};
    const Vec3 centre = (low + high) * 0.5f;
    const float span = std::max(high.x - low.x, high.z - low.z) + size;
    renderer.Settings.FogEnd = std::max(250.0f, 3.0f * span);
    renderer.Settings.ShadowDistance = std::max(40.0f, span);
    // Aerial: from above one corner, looking at the middle of the region.
    renderView(renderer, surface, *city, *eye, centre + Vec3{-0.55f * span, 0.75f * span, -0.55f * span},
               {centre.x, 0, centre.z}, picture, 0);
    // Street level: a person's eye height in the open cell of the first layer above the ground
    // that has the longest open view along x or z, looking along it.
    auto open = [&](int x, int z)
    {
        Slot* slot = map.GetSlot({x, std::min(lo.y + 1, hi.y), z});
        return slot && slot->Collapsed() && !slot->Module->Prototype->Spawn;
    };
    int bestRun = -1;
    Vec3i bestCell = lo, bestStep{1, 0, 0};
    for (int x = lo.x; x <= hi.x; x++)
        for (int z = lo.z; z <= hi.z; z++)
            for (Vec3i step : {Vec3i(1, 0, 0), Vec3i(0, 0, 1)})
            {
                int run = 0;
                while (x + step.x * run <= hi.x && z + step.z * run <= hi.z &&
                       open(x + step.x * run, z + step.z * run))
                    run++;
                if (run > bestRun)
                {
                    bestRun = run;
                    bestCell = {x, 0, z};
                    bestStep = step;
                }
            }
    const float floor = size * std::min(lo.y + 1, hi.y);
    const Vec3 eyeAt{size * bestCell.x - size * 0.4f * bestStep.x, floor + 1.6f,
                     size * bestCell.z - size * 0.4f * bestStep.z};
    const Vec3 lookAt =
        eyeAt + Vec3{static_cast<float>(bestStep.x), -0.05f, static_cast<float>(bestStep.z)} * 10.0f;
    renderView(renderer, surface, *city, *eye, eyeAt, lookAt, picture, viewWidth);
    picture.WritePng(path);
}

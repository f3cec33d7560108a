/*
 * Scene fields become a drawable object here: Start builds the mesh, finds or adds the
 * RenderHandle and gives it a material, which paint fills with a colour or a small generated
 * texture. The material is either the handle's own or one looked up by scene and name, held weakly
 * so that it lives as long as its users.
 */
#include "engine/render/PrimitiveRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/render/RenderHandle.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Texture.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <map>

void PrimitiveRenderer::Start()
{
    std::shared_ptr<TriangleMesh> mesh;
    if (Shape == "Box")
        mesh = PrimitiveMeshes::Box(Size.x, Size.y, Size.z);
    else if (Shape == "Quad")
        mesh = PrimitiveMeshes::Quad(Size.x);
    else
    {
        // Returning here leaves the object's components as they were.
        Log::Error("PrimitiveRenderer: unknown Shape \"" + Shape + "\" (use \"Box\" or \"Quad\")", Object());
        return;
    }
    auto* handle = Object()->GetComponent<RenderHandle>();
    if (!handle)
        handle = Object()->AddComponent<RenderHandle>();
    handle->Mesh = mesh;
    handle->Shadows = ShadowsOnly ? ShadowMode::ShadowsOnly : ShadowMode::Normal;
    if (!SharedMaterial.empty())
    {
        // Keyed by scene as well: a reloaded scene starts from its own scene data.
        static std::map<std::pair<const Scene*, std::string>, std::weak_ptr<Material>> shared;
        // Entries whose material has died are dropped, so the static map does not keep growing as
        // scenes come and go.
        std::erase_if(shared, [](const auto& entry) { return entry.second.expired(); });
        // A missing key creates an empty slot, so a new name and an expired material both give
        // null below.
        auto& slot = shared[{Object()->GetScene(), SharedMaterial}];
        std::shared_ptr<Material> material = slot.lock();
        if (!material)
        {
            material = std::make_shared<Material>(SharedMaterial);
            // Later renderers with this name skip painting, so their own colour and pattern have
            // no effect.
            paint(*material);
            slot = material;
        }
        // Returns before GetMaterial, which would make a private copy and end the sharing.
        handle->SetSharedMaterial(material);
        return;
    }
    paint(handle->GetMaterial());
}

void PrimitiveRenderer::paint(Material& material) const
{
    // With a pattern the texels already hold Colour, so the material's colour stays white.
    material.SetColor("_Color", Pattern.empty() ? Colour : Color::White());
    if (Pattern.empty())
        return;
    if (Pattern != "Stripes" && Pattern != "Checker")
    {
        Log::Error("PrimitiveRenderer: unknown Pattern \"" + Pattern + "\" (use \"Stripes\" or \"Checker\")",
                   Object());
        // Undoes the white set above, so the untextured shape still shows its colour.
        material.SetColor("_Color", Colour);
        return;
    }
    constexpr int SIZE = 16;
    auto texture = std::make_shared<Texture>(SIZE, SIZE, Colour);
    texture->Name = Pattern;
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
        {
            // Stripes are 4 texels wide: x = 5 gives 5 / 4 = 1, the second colour. Checker squares
            // are 8 wide: (9, 3) gives 1 + 0, the second colour, while (9, 9) gives 2, the first.
            // Both patterns have an even number of bands across 16 texels, so repeats join without
            // a seam.
            bool second = Pattern == "Stripes" ? (x / 4) % 2 == 1 : ((x / 8) + (y / 8)) % 2 == 1;
            if (second)
                texture->SetPixel(x, y, PatternColor);
        }
    material.SetTexture("_MainTex", texture);
    material.SetTextureScale("_MainTex", PatternScale);
}

void PrimitiveRenderer::DeclareFields(FieldList<PrimitiveRenderer>& fields)
{
    // The strings are the declared field names and can differ from the members, as "Color" does
    // for Colour.
    fields.Add("Shape", &PrimitiveRenderer::Shape)
        .Add("Size", &PrimitiveRenderer::Size)
        .Add("Color", &PrimitiveRenderer::Colour)
        .Add("ShadowsOnly", &PrimitiveRenderer::ShadowsOnly)
        .Add("Pattern", &PrimitiveRenderer::Pattern)
        .Add("PatternColor", &PrimitiveRenderer::PatternColor)
        .Add("PatternScale", &PrimitiveRenderer::PatternScale)
        .Add("SharedMaterial", &PrimitiveRenderer::SharedMaterial);
}

void PrimitiveRenderer::RegisterComponents()
{
    ComponentRegistry::Register<PrimitiveRenderer>("PrimitiveRenderer");
    ComponentRegistry::Register<SceneLighting>("SceneLighting");
}

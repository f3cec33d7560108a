#include "engine/render/PrimitiveRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/render/RenderHandle.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneObject.h"

void PrimitiveRenderer::Start()
{
    std::shared_ptr<TriangleMesh> mesh;
    if (Shape == "Box")
        mesh = PrimitiveMeshes::Box(Size.x, Size.y, Size.z);
    else if (Shape == "Quad")
        mesh = PrimitiveMeshes::Quad(Size.x);
    else
    {
        Log::Error("PrimitiveRenderer: unknown Shape \"" + Shape + "\" (use \"Box\" or \"Quad\")", Object());
        return;
    }
    auto* handle = Object()->GetComponent<RenderHandle>();
    if (!handle)
        handle = Object()->AddComponent<RenderHandle>();
    handle->Mesh = mesh;
    handle->Shadows = ShadowsOnly ? ShadowMode::ShadowsOnly : ShadowMode::Normal;
    handle->GetMaterial().SetColor("_Color", Colour);
}

void PrimitiveRenderer::DeclareFields(FieldList<PrimitiveRenderer>& fields)
{
    fields.Add("Shape", &PrimitiveRenderer::Shape)
        .Add("Size", &PrimitiveRenderer::Size)
        .Add("Color", &PrimitiveRenderer::Colour)
        .Add("ShadowsOnly", &PrimitiveRenderer::ShadowsOnly);
}

void PrimitiveRenderer::RegisterComponents()
{
    ComponentRegistry::Register<PrimitiveRenderer>("PrimitiveRenderer");
}

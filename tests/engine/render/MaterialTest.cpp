/*
 * Pins down how materials store properties and how RenderHandle shares them. A handle draws with
 * the shared material until GetMaterial is called, which gives it a copy of its own;
 * SetSharedMaterial drops that copy again. Cloned objects keep pointing at the same mesh and
 * material. No drawing takes place, so these tests need no surface.
 */
#include "engine/render/Material.h"

#include "engine/mesh/MeshHolder.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/render/RenderHandle.h"
#include "engine/scene/SceneObject.h"

#include <gtest/gtest.h>

TEST(Material, PropertiesAndTheirDefaults)
{
    Material m;
    EXPECT_TRUE(m.HasProperty("_Color"));
    EXPECT_TRUE(m.HasProperty("_MainTex"));
    // A new material lacks this property, yet reading it below gives black instead of failing; an
    // unknown texture offset reads as zero.
    EXPECT_FALSE(m.HasProperty("_EmissionColor"));
    EXPECT_EQ(m.GetColor("_Color"), Color::White());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color::Black());
    EXPECT_EQ(m.GetTextureOffset("_Unknown"), Vec2(0, 0));

    m.SetColor("_Color", Color::Red());
    m.SetTextureOffset("_MainTex", {0.25f, 3.5f});
    EXPECT_EQ(m.MainColor(), Color::Red());
    EXPECT_EQ(m.MainTextureOffset(), Vec2(0.25f, 3.5f));
    // Offsets of other texture properties are kept but do not move the main texture.
    m.SetTextureOffset("_DetailTex", {9, 9});
    EXPECT_EQ(m.MainTextureOffset(), Vec2(0.25f, 3.5f));
    EXPECT_EQ(m.GetTextureOffset("_DetailTex"), Vec2(9, 9));
}

// Two handles start from one material, so each change shows whether it went to the shared object
// or to a private copy.
TEST(RenderHandle, OwnMaterialCopyLeavesTheSharedOneAlone)
{
    auto shared = std::make_shared<Material>();
    shared->SetColor("_Color", Color::Red());
    auto root = SceneObject::Create();
    auto* a = root->CreateChild("A")->AddComponent<RenderHandle>(nullptr, shared);
    auto* b = root->CreateChild("B")->AddComponent<RenderHandle>(nullptr, shared);

    a->GetMaterial().SetColor("_Color", Color::Green());
    EXPECT_TRUE(a->HasOwnMaterial());
    EXPECT_EQ(a->GetDrawnMaterial()->MainColor(), Color::Green());
    EXPECT_EQ(b->GetDrawnMaterial()->MainColor(), Color::Red());
    EXPECT_EQ(shared->MainColor(), Color::Red());
    // The second call returns the same copy.
    EXPECT_EQ(&a->GetMaterial(), a->GetDrawnMaterial().get());

    // The copy was taken when the shared colour was red and has no link back: b follows the change
    // to blue, a stays green.
    shared->SetColor("_Color", Color::Blue());
    EXPECT_EQ(a->GetDrawnMaterial()->MainColor(), Color::Green());
    EXPECT_EQ(b->GetDrawnMaterial()->MainColor(), Color::Blue());

    // Assigning the shared material is the way back, even though it is the same object as before.
    a->SetSharedMaterial(shared);
    EXPECT_FALSE(a->HasOwnMaterial());
    EXPECT_EQ(a->GetDrawnMaterial(), shared);
}

TEST(RenderHandle, WithoutMaterialGetMaterialMakesAWhiteOne)
{
    // Built on its own, with no scene object. Asking for the drawn material leaves it null; it is
    // GetMaterial that creates one.
    RenderHandle handle;
    EXPECT_EQ(handle.GetDrawnMaterial(), nullptr);
    EXPECT_EQ(handle.GetMaterial().MainColor(), Color::White());
}

TEST(RenderHandle, CopiesOfATemplateShareMeshAndMaterial)
{
    auto block = SceneObject::Create("Block");
    auto* holder = block->AddComponent<MeshHolder>();
    holder->Mesh = PrimitiveMeshes::Box(1, 1, 1);
    auto material = std::make_shared<Material>();
    // With a null mesh the handle falls back to the MeshHolder on its own object, so the clone
    // finds the mesh through its copied holder.
    block->AddComponent<RenderHandle>(nullptr, material);

    auto copy = block->Clone();
    auto* renderer = copy->GetComponent<RenderHandle>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMesh(), holder->Mesh);
    EXPECT_EQ(renderer->GetDrawnMaterial(), material);
    // A copy's own material is its own, not the template's.
    renderer->GetMaterial().SetColor("_Color", Color::Red());
    // White is the default colour. Red here would mean that the clone had written through to the
    // template's material.
    EXPECT_EQ(material->MainColor(), Color::White());
}

TEST(RenderHandle, GetRenderersListsActiveDescendantsOnly)
{
    auto root = SceneObject::Create("Root");
    auto* top = root->AddComponent<RenderHandle>();
    SceneObject* child = root->CreateChild("Child");
    auto* inChild = child->AddComponent<RenderHandle>();
    SceneObject* hidden = root->CreateChild("Hidden");
    hidden->AddComponent<RenderHandle>();
    // Active by its own flag but below an inactive object, so it must be left out as well.
    hidden->CreateChild("Below")->AddComponent<RenderHandle>();
    hidden->SetActive(false);
    // A disabled renderer is still listed: enabling is the caller's business.
    inChild->SetEnabled(false);

    EXPECT_EQ(RenderHandle::GetRenderers(*root), (std::vector<RenderHandle*>{top, inChild}));
    // An inactive starting object yields an empty list, even though its own renderer is enabled.
    root->SetActive(false);
    EXPECT_TRUE(RenderHandle::GetRenderers(*root).empty());
}

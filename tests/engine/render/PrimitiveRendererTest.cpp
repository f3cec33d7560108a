/*
 * Runs PrimitiveRenderer::Start by hand and checks the outcome: a known shape adds a RenderHandle
 * that draws in the chosen colour, an unknown one adds nothing and logs a single message.
 */
#include "engine/render/PrimitiveRenderer.h"

#include "RenderSceneFixture.h"
#include "engine/core/Log.h"
#include "engine/render/RenderHandle.h"

#include <gtest/gtest.h>

namespace
{
TEST_F(RenderSceneFixture, PrimitiveRendererDrawsItsShapeInItsColour)
{
    SceneObject* box = root->CreateChild("Box");
    box->SetLocalPosition({0, 1, 0});
    auto* shape = box->AddComponent<PrimitiveRenderer>();
    shape->Size = {2, 2, 2};
    shape->Colour = Color::Red();
    shape->Start();
    ASSERT_NE(box->GetComponent<RenderHandle>(), nullptr);
    // A size of 2 around (0, 1, 0) puts this point on the face at z = -1, which looks towards the
    // camera.
    Color at = PixelOf(Draw(), {0, 1, -1});
    EXPECT_GT(at.r, 0.4f);
    EXPECT_LT(at.g, 0.2f);
    EXPECT_LT(at.b, 0.2f);
}

TEST_F(RenderSceneFixture, PrimitiveRendererRefusesAnUnknownShape)
{
    SceneObject* odd = root->CreateChild("Odd");
    auto* shape = odd->AddComponent<PrimitiveRenderer>();
    shape->Shape = "Cylinder";
    // Has to exist before Start, so that the message lands in it.
    LogCapture log;
    shape->Start();
    EXPECT_EQ(odd->GetComponent<RenderHandle>(), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].Message,
              "PrimitiveRenderer: unknown Shape \"Cylinder\" (use \"Box\" or \"Quad\")");
}
} // namespace

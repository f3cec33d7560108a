#pragma once

#include "engine/render/HeadlessSurface.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/RenderHandle.h"
#include "engine/render/Renderer.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/SceneObject.h"

#include <gtest/gtest.h>
#include <memory>

// A headless surface, a renderer and a tiny scene: a grey ground quad and a camera at (0, 4, -8)
// looking at the origin. Sun from above, behind the camera; no fog.
class RenderSceneFixture : public ::testing::Test
{
protected:
    static constexpr int WIDTH = 96;
    static constexpr int HEIGHT = 72;

    void SetUp() override;

    // Adds a cube of the given side at position with its own shared material of that colour.
    RenderHandle* AddCube(Vec3 position, float side, Color color, const std::string& name = "Cube");
    // Draws one frame and reads it back.
    Image Draw();
    // The screen pixel (x from the left, y from the top) where a world point appears.
    static void Project(const CameraHandle& camera, Vec3 world, int& x, int& y);
    // Pixel colour as 0..255 channels.
    static Color PixelAt(const Image& image, int x, int y);
    // The pixel where a world point appears in the image.
    Color PixelOf(const Image& image, Vec3 world) const;

    std::unique_ptr<HeadlessSurface> surface;
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<SceneObject> root;
    SceneObject* cameraObject = nullptr;
    CameraHandle* camera = nullptr;
    RenderHandle* ground = nullptr;
};

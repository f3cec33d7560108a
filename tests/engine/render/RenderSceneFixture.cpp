/*
 * Supplies the render tests with a headless surface, a renderer and a small scene of ground and
 * camera, and turns world points into pixels. SetUp builds these anew for each test; AddCube
 * extends the scene, Draw renders one frame into an Image, and PixelOf looks up a world point in
 * it. Environment defaults are set before main, so that graphics libraries find them when they
 * start.
 */
#include "RenderSceneFixture.h"

#include "engine/render/Gl.h"
#include "engine/render/PrimitiveMeshes.h"

#include <cmath>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// Mesa's driver is unloaded at exit and leaves allocations LeakSanitizer cannot attribute; the
// other suites keep the leak check.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer calls this function at start-up and reads its options from the returned
    // string.
    return "detect_leaks=0";
}
#endif

namespace
{
// The GL tests need the same software stack everywhere; an explicit setting in the environment wins.
[[maybe_unused]] const bool ENVIRONMENT_SET = []
{
    // The final 0 tells setenv to leave an existing value alone. This runs during static
    // initialisation; the returned true merely gives the constant a value.
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
} // namespace

void RenderSceneFixture::SetUp()
{
    surface = std::make_unique<HeadlessSurface>(WIDTH, HEIGHT);
    renderer = std::make_unique<Renderer>();
    renderer->Settings.SunDirection = {0.3f, -1.0f, 0.5f};
    // Fog starts far beyond the ground of size 40, so it does not tint the colours that tests
    // read.
    renderer->Settings.FogStart = 1000.0f;
    renderer->Settings.FogEnd = 1000.0f;
    root = SceneObject::Create("Root");
    SceneObject* groundObject = root->CreateChild("Ground");
    auto groundMaterial = std::make_shared<Material>("Ground");
    groundMaterial->SetColor("_Color", Color(0.8f, 0.8f, 0.8f));
    ground = groundObject->AddComponent<RenderHandle>(PrimitiveMeshes::Quad(40.0f), groundMaterial);
    cameraObject = root->CreateChild("Camera");
    cameraObject->SetLocalPosition({0, 4, -8});
    // From (0, 4, -8) the direction (0, -4, 8) leads straight to the origin, which therefore
    // appears in the middle of the image.
    cameraObject->SetLocalRotation(Quat::LookRotation(Vec3{0, -4, 8}));
    camera = cameraObject->AddComponent<CameraHandle>();
    // The cast comes before the division, which would otherwise drop the fraction.
    camera->Aspect = static_cast<float>(WIDTH) / HEIGHT;
}

// The cube gets a material of its own, so recolouring one leaves the others alone. The returned
// handle belongs to root's tree.
RenderHandle* RenderSceneFixture::AddCube(Vec3 position, float side, Color color, const std::string& name)
{
    SceneObject* object = root->CreateChild(name);
    object->SetLocalPosition(position);
    auto material = std::make_shared<Material>(name);
    material->SetColor("_Color", color);
    return object->AddComponent<RenderHandle>(PrimitiveMeshes::Box(side, side, side), material);
}

Image RenderSceneFixture::Draw()
{
    surface->BeginFrame();
    renderer->Render(*root, *camera, WIDTH, HEIGHT);
    Image image = surface->ReadPixels();
    surface->EndFrame();
    // Any GL error raised while drawing fails the test here, but the image is still returned.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return image;
}

void RenderSceneFixture::Project(const CameraHandle& camera, Vec3 world, int& x, int& y)
{
    // The view matrix applies first, then the projection. The loop multiplies rows 0, 1 and 3 by
    // the point; row 2 gives depth, which a pixel position does not need.
    Mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
    float cx = 0, cy = 0, cw = 0;
    const float p[4] = {world.x, world.y, world.z, 1.0f};
    for (int k = 0; k < 4; ++k)
    {
        cx += viewProjection.At(0, k) * p[k];
        cy += viewProjection.At(1, k) * p[k];
        cw += viewProjection.At(3, k) * p[k];
    }
    // Dividing by w gives -1 to 1 across the image, so 0 lands at WIDTH / 2. The point must be in
    // front of the camera and in view: exactly 1 gives WIDTH, one past the last column. Rounding
    // down keeps -0.5 from becoming column 0.
    x = static_cast<int>(std::floor((cx / cw * 0.5f + 0.5f) * WIDTH));
    // Image rows run downwards, so the sign flips: 1 gives row 0, and 0.5 gives a quarter of
    // HEIGHT.
    y = static_cast<int>(std::floor((0.5f - cy / cw * 0.5f) * HEIGHT));
}

Color RenderSceneFixture::PixelAt(const Image& image, int x, int y)
{
    const std::uint8_t* p = image.At(x, y);
    return {float(p[0]), float(p[1]), float(p[2]), float(p[3])};
}

// Projects with the camera as it is now, so it must not move between Draw and this call.
Color RenderSceneFixture::PixelOf(const Image& image, Vec3 world) const
{
    int x = 0, y = 0;
    Project(*camera, world, x, y);
    return PixelAt(image, x, y);
}

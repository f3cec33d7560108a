#pragma once

#include "engine/render/Gl.h"
#include "engine/render/RenderSurface.h"

// Draws without any display: an EGL context on Mesa's surfaceless platform drawing into a
// framebuffer object of the given size. Several may live at once, each with its own context;
// BeginFrame makes a surface's context current. Main thread only.
class HeadlessSurface : public RenderSurface
{
public:
    // Creates the context and the framebuffer and makes them current. Throws std::runtime_error
    // naming the EGL step that failed (no Mesa EGL, no ES 3.0 configuration, ...).
    HeadlessSurface(int width, int height);
    ~HeadlessSurface() override;
    HeadlessSurface(const HeadlessSurface&) = delete;
    HeadlessSurface& operator=(const HeadlessSurface&) = delete;

    int Width() const override { return width; }
    int Height() const override { return height; }
    // Makes the context current and binds the framebuffer.
    void BeginFrame() override;
    // Hands the frame's commands to the driver.
    void EndFrame() override;
    // Changes the framebuffer's size (sizes below 1 become 1).
    void Resize(int newWidth, int newHeight);
    // The OpenGL renderer string of the context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    const char* RendererName() const;

private:
    void createFramebuffer();
    void releaseFramebuffer();

    void* display = nullptr;
    void* context = nullptr;
    int width;
    int height;
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
};

#pragma once

#include "engine/render/Image.h"

// Something to draw frames into: a window or an offscreen framebuffer, each with its own OpenGL
// ES 3.0 context. Main thread only.
class RenderSurface
{
public:
    virtual ~RenderSurface() = default;

    // Current size in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Makes the context current and binds the surface's framebuffer for a frame.
    virtual void BeginFrame() = 0;
    // Finishes the frame (shows it on a window).
    virtual void EndFrame() = 0;
    // The pixels of the frame drawn last, read before EndFrame (a window's back buffer is
    // undefined after it is shown).
    Image ReadPixels() { return Image::ReadFramebuffer(Width(), Height()); }
};

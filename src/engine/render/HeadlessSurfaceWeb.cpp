// The web build's headless surface: a browser page always draws into its canvas, and the
// surfaceless EGL of the native build does not exist there, so asking for one is refused.
#include "engine/render/HeadlessSurface.h"

#include <stdexcept>

HeadlessSurface::HeadlessSurface(int newWidth, int newHeight) : width(newWidth), height(newHeight)
{
    throw std::runtime_error("drawing headless needs EGL without a display, which a browser does not have; "
                             "the page draws into its canvas");
}

HeadlessSurface::~HeadlessSurface() = default;

void HeadlessSurface::BeginFrame() {}

void HeadlessSurface::EndFrame() {}

void HeadlessSurface::Resize(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
}

const char* HeadlessSurface::RendererName() const
{
    return "";
}

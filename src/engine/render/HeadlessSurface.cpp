/*
 * Renders without a window by opening an EGL display on the surfaceless platform, creating an
 * OpenGL ES 3.0 context and drawing into renderbuffers attached to a framebuffer object. The
 * constructor runs these steps in order and undoes the finished ones when a later one throws.
 * After that, frames run between BeginFrame and EndFrame, and Resize swaps the framebuffer while
 * keeping the context. The display is shared through a live count, so it outlasts any single
 * surface.
 */
#include "engine/render/HeadlessSurface.h"

#include "engine/render/DriverLifetime.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <algorithm>
#include <fmt/format.h>
#include <stdexcept>

namespace
{
// Every surface gets the same EGL display; it is terminated when the last surface goes.
int liveSurfaces = 0;

[[noreturn]] void fail(const char* step)
{
    throw std::runtime_error(
        fmt::format("Headless rendering: {} failed (EGL error 0x{:x})", step, eglGetError()));
}
} // namespace

HeadlessSurface::HeadlessSurface(int width, int height)
    : width(std::max(width, 1)), height(std::max(height, 1))
{
    // The surfaceless platform needs no display server, unlike the default display.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        fail("eglGetPlatformDisplayEXT lookup");
    EGLDisplay eglDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (eglDisplay == EGL_NO_DISPLAY)
        fail("opening the surfaceless display");
    if (!eglInitialize(eglDisplay, nullptr, nullptr))
        fail("eglInitialize");
    // Counted as soon as the display is initialised, so every failure from here on has to give the
    // count back through terminate.
    ++liveSurfaces;
    auto terminate = [&]
    {
        // With two surfaces alive, a third that fails here takes the count from 3 back to 2 and
        // the display stays up for the others.
        if (--liveSurfaces == 0 && !KEEP_GL_DRIVER_LOADED)
            eglTerminate(eglDisplay);
    };
    display = eglDisplay;
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        terminate();
        fail("eglBindAPI(OpenGL ES)");
    }
    // Surfaceless has no window configurations; asking for pbuffers finds one.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as well.
    if (!eglChooseConfig(eglDisplay, configAttributes, &config, 1, &count) || count < 1)
    {
        terminate();
        fail("choosing an OpenGL ES 3 configuration");
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext eglContext = eglCreateContext(eglDisplay, config, EGL_NO_CONTEXT, contextAttributes);
    if (eglContext == EGL_NO_CONTEXT)
    {
        terminate();
        fail("creating an OpenGL ES 3.0 context");
    }
    context = eglContext;
    // No EGL surface is attached: drawing goes to the framebuffer object created next, which needs
    // this context to be current.
    if (!eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext))
    {
        eglDestroyContext(eglDisplay, eglContext);
        terminate();
        fail("making the context current without a surface");
    }
    // The destructor does not run for an object whose constructor throws, so everything built so
    // far is undone here by hand.
    try
    {
        createFramebuffer();
    }
    catch (...)
    {
        // Must come before the context is let go, since GL deletes names in the current context.
        // Buffers not created yet are still 0 and are skipped.
        releaseFramebuffer();
        eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(eglDisplay, eglContext);
        terminate();
        throw;
    }
}

HeadlessSurface::~HeadlessSurface()
{
    // The framebuffer belongs to this context; whatever context was current stays current.
    EGLContext previous = eglGetCurrentContext();
    EGLDisplay previousDisplay = eglGetCurrentDisplay();
    EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    releaseFramebuffer();
    // If this surface's own context was the current one, it is about to be destroyed, so nothing
    // is left current instead.
    if (previous != EGL_NO_CONTEXT && previous != context)
        eglMakeCurrent(previousDisplay, previousDraw, previousRead, previous);
    else
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // EGL puts off destroying a context that is still current, so it was released first.
    eglDestroyContext(display, context);
    if (--liveSurfaces == 0 && !KEEP_GL_DRIVER_LOADED)
        eglTerminate(display);
}

void HeadlessSurface::BeginFrame()
{
    // Another surface's context may have been made current since the last frame, and the calls
    // below act on the current one.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

void HeadlessSurface::EndFrame()
{
    // Starts the queued commands without waiting for them to finish.
    glFlush();
}

// Works in the current context, so this surface's context has to be current, as it is after
// BeginFrame. The old contents are lost when the size changes; an unchanged size keeps them.
void HeadlessSurface::Resize(int newWidth, int newHeight)
{
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    // Compared after clamping, so asking a 1 x 1 surface for 0 x 0 changes nothing.
    if (newWidth == width && newHeight == height)
        return;
    releaseFramebuffer();
    width = newWidth;
    height = newHeight;
    createFramebuffer();
}

const char* HeadlessSurface::RendererName() const
{
    return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

// Leaves the new framebuffer bound with the viewport covering it. On a throw the names stay in the
// members, where releaseFramebuffer finds them.
void HeadlessSurface::createFramebuffer()
{
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error(fmt::format(
            "Headless rendering: {} x {} framebuffer incomplete (status 0x{:x})", width, height, status));
    glViewport(0, 0, width, height);
}

void HeadlessSurface::releaseFramebuffer()
{
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colorBuffer);
    glDeleteRenderbuffers(1, &depthBuffer);
    framebuffer = colorBuffer = depthBuffer = 0;
}

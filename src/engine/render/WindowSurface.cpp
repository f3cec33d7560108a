/*
 * Opens an SDL2 window with an OpenGL ES 3.0 context and drives it frame by frame. The constructor
 * takes the video subsystem, the window and the context in that order, and a step that fails gives
 * back what the earlier ones took before it throws. After that a loop calls PollEvents for input,
 * BeginFrame to aim GL at the window and EndFrame to present. A close request only sets a flag, so
 * the window stays usable until its owner destroys it.
 */
#include "engine/render/WindowSurface.h"

#include "engine/core/Log.h"
#include "engine/render/DriverLifetime.h"
#include "engine/render/Gl.h"

#include <SDL.h>
#include <fmt/format.h>
#include <stdexcept>
#include <string_view>

WindowSurface::WindowSurface(const std::string& title, int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(fmt::format("No display to open a window on: {}", SDL_GetError()));
    // Without a display SDL falls back to its offscreen driver; that is no window unless asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    std::string_view current = driver ? driver : "";
    // With SDL_VIDEODRIVER unset, a current driver of "offscreen" throws here; with it set to
    // "offscreen" the names match and the window opens.
    if ((current == "offscreen" || current == "dummy") && !(requested && current == requested))
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(fmt::format(
            "No display to open a window on (SDL found only its \"{}\" video driver; is DISPLAY set?)",
            current));
    }
    if (KEEP_GL_DRIVER_LOADED)
    {
        // SDL unloads the GL library with its last window; one extra load keeps it for the process.
        static const bool held = SDL_GL_LoadLibrary(nullptr) == 0;
        (void)held;
    }
    // These apply to windows and contexts created afterwards, so they must come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window)
    {
        // Copied first, because the clean-up calls may overwrite SDL's error text.
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(fmt::format("Cannot open a {} x {} window: {}", width, height, reason));
    }
    context = SDL_GL_CreateContext(window);
    if (!context)
    {
        std::string reason = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(fmt::format("Cannot create an OpenGL ES 3.0 context: {}", reason));
    }
    SDL_GL_MakeCurrent(window, context);
    // Adaptive vsync first, then plain vsync; without either the frame loop still works.
    if (SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
}

WindowSurface::~WindowSurface()
{
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    // When the driver is kept, video stays initialised too, as the extra library load was made
    // through it.
    if (!KEEP_GL_DRIVER_LOADED)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int WindowSurface::Width() const
{
    int w = 0, h = 0;
    // Pixels, not window units: on a display scaled by 2, an 800 x 600 window gives 1600 x 1200.
    SDL_GL_GetDrawableSize(window, &w, &h);
    return w;
}

int WindowSurface::Height() const
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return h;
}

void WindowSurface::BeginFrame()
{
    SDL_GL_MakeCurrent(window, context);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Read again each frame, so a resize or fullscreen switch takes effect without handling an
    // event.
    glViewport(0, 0, Width(), Height());
}

void WindowSurface::EndFrame()
{
    SDL_GL_SwapWindow(window);
}

bool WindowSurface::PollEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        if (EventHook)
            EventHook(event);
        switch (event.type)
        {
        case SDL_QUIT:
            closeRequested = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE &&
                event.window.windowID == SDL_GetWindowID(window))
                closeRequested = true;
            break;
        case SDL_KEYDOWN:
            // A held key sends repeats, which would flip fullscreen back and forth.
            if (event.key.repeat)
                break;
            if (event.key.keysym.sym == SDLK_F11 ||
                (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT)))
                SetFullscreen(!fullscreen);
            break;
        default:
            break;
        }
    }
    // Nothing here clears the flag, so once closing is requested every later call returns false as
    // well.
    return !closeRequested;
}

void WindowSurface::AdoptCurrentContext()
{
    // BeginFrame and the destructor use the adopted context from here on.
    if (SDL_GLContext current = SDL_GL_GetCurrentContext())
        context = current;
}

void WindowSurface::SetFullscreen(bool value)
{
    if (SDL_SetWindowFullscreen(window, value ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    {
        Log::Warning(fmt::format("Cannot {} fullscreen: {}", value ? "enter" : "leave", SDL_GetError()));
        return;
    }
    // Set only after SDL succeeds, so the next toggle starts from the real state.
    fullscreen = value;
}

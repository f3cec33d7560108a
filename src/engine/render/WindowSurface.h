#pragma once

#include "engine/render/RenderSurface.h"

#include <functional>
#include <string>

struct SDL_Window;
union SDL_Event;

// A resizable desktop window with an OpenGL ES 3.0 context through SDL2, presenting with vsync.
// F11 or Alt+Enter toggles fullscreen. Main thread only; one window at a time.
class WindowSurface : public RenderSurface
{
public:
    // Opens the window and makes its context current. Throws std::runtime_error with SDL's reason
    // when there is no display or no ES 3.0 context; nothing stays open then.
    WindowSurface(const std::string& title, int width, int height);
    ~WindowSurface() override;
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    // Drawable size in pixels (follows resizing and fullscreen).
    int Width() const override;
    int Height() const override;
    void BeginFrame() override;
    // Shows the frame (waits for vsync where the driver offers it).
    void EndFrame() override;

    // Handles pending window events, passing each to EventHook first; returns false once the
    // window was asked to close (close button or quit) or RequestClose() was called.
    bool PollEvents();
    // Asks the frame loop to stop, as the close button does.
    void RequestClose() { closeRequested = true; }
    // Whether closing was asked for.
    bool CloseRequested() const { return closeRequested; }
    // Switches between fullscreen (desktop resolution) and the window; logs a warning when the
    // system refuses.
    void SetFullscreen(bool value);
    bool Fullscreen() const { return fullscreen; }
    // The SDL window and GL context, for the user interface backend.
    SDL_Window* Window() const { return window; }
    void* Context() const { return context; }
    // Takes the calling thread's current GL context as this window's: the driver made a new one
    // after losing the old (SDL then posts SDL_RENDER_DEVICE_RESET). Without a current context the
    // old one stays. Main thread.
    void AdoptCurrentContext();

    // Sees every event before the window handles it (the user interface takes its input here).
    std::function<void(const SDL_Event&)> EventHook;

private:
    SDL_Window* window = nullptr;
    void* context = nullptr;
    bool closeRequested = false;
    bool fullscreen = false;
};

#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct RenderStats;
class RenderSurface;
class Renderer;
class ScaledTarget;
class Scene;
class SceneObject;
class Ui;
class WindowSurface;

// Draws the running scene once per frame, into a window or headless: its roots through its main
// camera with the sun, shadows and debug lines, then its interface text and buttons; headless
// views also write screenshots. Main thread.
class SceneView
{
public:
    // A width x height headless view. Throws std::runtime_error when no EGL/GLES driver works.
    SceneView(int width, int height);
    // A view in a new resizable window. Throws std::runtime_error with the reason when there is
    // no display or no OpenGL ES 3.0 context.
    SceneView(const std::string& title, int width, int height);
    ~SceneView();
    SceneView(const SceneView&) = delete;
    SceneView& operator=(const SceneView&) = delete;

    // Whether this view draws into a window.
    bool Windowed() const { return window != nullptr; }
    // Writes every k-th frame to directory/frame-NNNNNN.png (k >= 1), making the directory now.
    // Throws std::runtime_error naming the directory when it cannot be made.
    void ScreenshotEvery(int k, const std::filesystem::path& directory);
    // Writes the last drawn frame to path when the view is destroyed (or on Finish).
    void ScreenshotAtEnd(const std::filesystem::path& path);
    // Whether the overlay with frame time and counts is drawn.
    void ShowOverlay(bool value);

    // Called after each frame is drawn, before it is shown, with the frame number (1 first) and
    // the drawn size; the frame can still be read from the framebuffer.
    std::function<void(Scene&, long frame, int width, int height)> AfterDraw;

    // Draws one frame of scene (the engine's draw hook). A screenshot that cannot be written ends
    // the screenshots and is kept as the failure.
    void Draw(Scene& scene);
    // Pixels the world was drawn at in the last frame (the render scale's share of the frame).
    long WorldPixels() const { return worldPixels; }
    // Why a screenshot could not be written (empty while all went well).
    const std::string& Failure() const { return failure; }
    // The GL context is gone with everything made in it (the browser dropped it): the renderer and
    // the interface are let go, and frames are not drawn until ContextRestored.
    void ContextLost();
    // The context is back (or new and current): shaders, meshes, textures and render targets are
    // made again from the scene's own data as they are drawn, so the picture is the same as before.
    void ContextRestored();
    // The driver replaced the GL context with a new, current one (a phone's app resumed after its
    // context was lost, SDL_RENDER_DEVICE_RESET): the window takes the new context and everything is
    // made again in it, as after ContextRestored.
    void ContextReplaced();
    // Whether frames wait for the GL context to come back.
    bool WaitingForContext() const { return !renderer; }
    // What the last frame drew (all zero while waiting for the context).
    RenderStats Stats() const;

    // Writes the end screenshot if one was asked for; throws std::runtime_error naming the file
    // when it cannot be written.
    void Finish();
    // The interface drawn over the scene (what it drew in the last frame, for layout tests).
    Ui& Interface() { return *ui; }

private:
    // Places, wraps and draws the scene's texts, stacking those placed below another.
    // Draws the live texts and buttons; with a modal object, only those below it (inside) or only
    // the others (not inside).
    void drawInterface(Scene& scene, const SceneObject* modal, bool inside);

    std::unique_ptr<RenderSurface> surface;
    WindowSurface* window = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Ui> ui;
    std::unique_ptr<ScaledTarget> scaledTarget;
    long worldPixels = 0;
    int every = 0;
    std::filesystem::path everyDirectory;
    std::filesystem::path endPath;
    long frame = 0;
    bool drewAny = false;
    // The overlay's state, kept across a lost context.
    bool overlayWanted = false;
    // When the previous frame was drawn: the overlay shows the wall time from one frame to the next.
    std::chrono::steady_clock::time_point lastDraw;
    std::string failure;
};

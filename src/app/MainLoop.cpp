#include "MainLoop.h"

#include "FrameSummary.h"
#include "SceneView.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/render/RenderStats.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIJoystick.h"
#include "engine/ui/UiLayout.h"
#include "world/GenerateMapNearPlayer.h"
#include "world/MapBehaviour.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

namespace
{
struct Loop
{
    Engine* TheEngine = nullptr;
    SceneView* View = nullptr;
    long MaxFrames = -1;
    long Frames = 0;
};

Loop loop;
std::unique_ptr<FrameSummary> summary;

// One frame, timed on the main thread.
void runFrame()
{
    const auto start = std::chrono::steady_clock::now();
    loop.TheEngine->Frame();
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    summary->Add(milliseconds, loop.View->Stats());
    loop.Frames++;
}

bool loopOver()
{
    return loop.TheEngine->QuitRequested() || (loop.MaxFrames >= 0 && loop.Frames >= loop.MaxFrames);
}

// Game time and the city's generator stand still while the app is away; they go on where they
// were when it comes back.
void setBackground(bool away)
{
    if (!loop.TheEngine || loop.TheEngine->Paused(PauseReason::Background) == away)
        return;
    loop.TheEngine->SetPaused(PauseReason::Background, away);
    GenerateMapNearPlayer::SetHeld(away);
    Log::Info(away ? "In the background: the game is paused."
                   : "Back from the background: the game goes on.");
}

#ifndef __EMSCRIPTEN__
// A window on a touch screen sizes the interface by the display's density (pixels per 1/160 inch,
// counted in the drawable's pixels), so controls keep a thumb's size on a phone; without a touch
// device (a desktop's mouse) or a density SDL cannot tell, a unit stays at least a pixel. The
// browser's canvas is in CSS pixels already and keeps a density of 1.
void followDensity()
{
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window || SDL_GetNumTouchDevices() <= 0)
        return;
    float dpi = 0.0f;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &dpi, nullptr, nullptr) != 0 || !(dpi > 0.0f))
        return;
    int windowWidth = 0, windowHeight = 0, drawableWidth = 0, drawableHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    const float pixelsPerPoint = windowWidth > 0 && drawableWidth > 0
                                     ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth)
                                     : 1.0f;
    UiLayout::SetDensity(std::max(1.0f, dpi / 160.0f * pixelsPerPoint));
}
#endif

// Sees every event as SDL queues it, before any reader of input takes it: a phone's app events,
// a window hidden or shown (the browser's page visibility arrives as these), and a GL context
// replaced by the driver.
int watchLife(void*, SDL_Event* event)
{
    switch (event->type)
    {
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
        setBackground(true);
        break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
        setBackground(false);
        break;
    case SDL_RENDER_DEVICE_RESET:
        // A phone's app that comes back without its GL context gets a new one from SDL, already
        // current, while SDL reads events on the main thread; the old one's objects are gone.
        if (loop.View)
        {
            Log::Warning(
                "The GL context was replaced; meshes, textures, shaders and render targets are rebuilt.");
            loop.View->ContextReplaced();
        }
        break;
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_HIDDEN || event->window.event == SDL_WINDOWEVENT_MINIMIZED)
            setBackground(true);
        else if (event->window.event == SDL_WINDOWEVENT_SHOWN ||
                 event->window.event == SDL_WINDOWEVENT_RESTORED)
            setBackground(false);
        break;
    default:
        break;
    }
    return 1;
}

#ifdef __EMSCRIPTEN__
// The page's visibility straight from the browser: a hidden page gets no animation frames, so
// nothing would notice it from inside a frame.
EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void*)
{
    setBackground(event->hidden != 0);
    return EM_FALSE;
}

// The browser may drop the GL context (a phone short of memory, a driver reset): everything of the
// old one is gone, and drawing waits until the context comes back, to be built anew.
EM_BOOL contextLost(int, const void*, void*)
{
    Log::Warning("The GL context was lost; drawing waits until the browser restores it.");
    loop.View->ContextLost();
    return EM_TRUE;
}

EM_BOOL contextRestored(int, const void*, void*)
{
    loop.View->ContextRestored();
    Log::Info("The GL context is back: meshes, textures, shaders and render targets are rebuilt.");
    return EM_TRUE;
}

// The first active object tagged "Player", depth first.
SceneObject* findPlayer(SceneObject& object)
{
    if (!object.ActiveInHierarchy())
        return nullptr;
    if (object.Tag == "Player")
        return &object;
    for (const auto& child : object.GetChildren())
        if (SceneObject* found = findPlayer(*child))
            return found;
    return nullptr;
}

EM_JS(void, setGameState,
      (const char* scene, double frame, double time, int paused, int player, float x, float y, float z,
       int chunks, int blocks, int waiting, const char* controls, float width, float height),
      {
          const text = UTF8ToString(controls);
          if (text != Module.gameControlsText)
          {
              Module.gameControlsText = text;
              Module.gameControls = JSON.parse(text);
          }
          const parsed = Module.gameControls;
          Module.gameState = {
              scene : UTF8ToString(scene),
              buttons : parsed.buttons,
              sticks : parsed.sticks,
              screen : [ width, height ],
              frame : frame,
              time : time,
              paused : !!paused,
              player : player ? [ x, y, z ] : null,
              chunks : chunks,
              blocks : blocks,
              waitingForContext : !!waiting
          };
      });

// What the page (and the browser test) can read after each frame, as Module.gameState: the
// scene, its buttons (label and rectangle in drawn pixels) and on-screen sticks (centre and
// radius), the drawn size, the frame count, game
// time, whether it is paused, the player's position, the city's chunks and blocks, and whether
// drawing waits for the GL context.
// What publishState keeps between frames, so that a frame only formats anew what changed.
struct Published
{
    Scene* TheScene = nullptr;
    ObjectHandle Player;
    long NextSearch = 0;
    // The controls as JSON, and what they were made from.
    std::string Controls;
    float Signature = -1.0f;
};
Published published;

// A sum over the controls' places and sizes and the screen: it changes when any of them does.
float controlsSignature(Scene& scene)
{
    const Vec2 screen = Input::ScreenSize();
    float sum = screen.x * 3.0f + screen.y * 7.0f;
    scene.ForEachLive<UIButton>(
        [&](UIButton& b)
        {
            const ScreenRect r = b.Rect();
            sum += 1.0f + r.Min.x + 2 * r.Min.y + r.Size.x;
        });
    scene.ForEachLive<UIJoystick>(
        [&](UIJoystick& j)
        {
            const Vec2 c = j.Centre();
            sum += 5.0f + c.x + 3 * c.y + j.ScreenRadius();
        });
    return sum;
}

void publishState()
{
    Scene* scene = loop.TheEngine->ActiveScene();
    if (scene != published.TheScene)
        published = Published{scene};
    // A scene without a player (or one rebuilt in place) is searched again now and then.
    if (scene && !published.Player && loop.Frames >= published.NextSearch)
    {
        published.NextSearch = loop.Frames + 30;
        for (SceneObject* root : scene->GetRootObjects())
            if (SceneObject* found = findPlayer(*root))
            {
                published.Player = ObjectHandle(found);
                break;
            }
    }
    float x = 0, y = 0, z = 0;
    int player = 0, chunks = -1, blocks = -1;
    if (SceneObject* found = published.Player.Get())
    {
        Vec3 p = found->WorldPosition();
        x = p.x, y = p.y, z = p.z;
        player = 1;
    }
    if (scene)
    {
        if (MapBehaviour* map = scene->FindObjectOfType<MapBehaviour>())
        {
            blocks = static_cast<int>(map->BuiltCount());
            if (auto* generator = map->Object()->GetComponent<GenerateMapNearPlayer>())
                chunks = static_cast<int>(generator->ChunksGenerated());
        }
        const float signature = controlsSignature(*scene);
        if (signature != published.Signature)
        {
            nlohmann::json buttons = nlohmann::json::array(), sticks = nlohmann::json::array();
            scene->ForEachLive<UIButton>(
                [&](UIButton& button)
                {
                    // Where the button stands on the screen, in drawn pixels (its Position is an
                    // offset in interface units from its anchor).
                    const ScreenRect rect = button.Rect();
                    buttons.push_back({{"label", button.Label},
                                       {"x", rect.Min.x},
                                       {"y", rect.Min.y},
                                       {"width", rect.Size.x},
                                       {"height", rect.Size.y}});
                });
            scene->ForEachLive<UIJoystick>(
                [&](UIJoystick& stick)
                {
                    const Vec2 centre = stick.Centre();
                    sticks.push_back({{"x", centre.x}, {"y", centre.y}, {"radius", stick.ScreenRadius()}});
                });
            published.Controls = nlohmann::json{{"buttons", buttons}, {"sticks", sticks}}.dump();
            published.Signature = signature;
        }
    }
    const Vec2 screen = Input::ScreenSize();
    setGameState(scene ? scene->Name.c_str() : "", static_cast<double>(loop.Frames), Time::TimeSinceStart(),
                 loop.TheEngine->Paused() ? 1 : 0, player, x, y, z, chunks, blocks,
                 loop.View->WaitingForContext() ? 1 : 0,
                 published.Controls.empty() ? "{\"buttons\":[],\"sticks\":[]}" : published.Controls.c_str(),
                 screen.x, screen.y);
}

EM_JS(void, endGame, (const char* text, double median, double p99, double drawCalls, double triangles), {
    Module.frameSummary =
        {text : UTF8ToString(text), median : median, p99 : p99, drawCalls : drawCalls, triangles : triangles};
    if (Module.gameEnded)
        Module.gameEnded();
});

// The page's safe area (a phone's notch and rounded corners, CSS env(safe-area-inset-*), which the
// page's viewport-fit=cover exposes) in the canvas's pixels: top, right, bottom, left.
EM_JS(void, readSafeArea, (float* out), {
    let probe = Module.safeAreaProbe;
    if (!probe)
    {
        probe = document.createElement('div');
        probe.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;' +
                              'padding:env(safe-area-inset-top) env(safe-area-inset-right) ' +
                              'env(safe-area-inset-bottom) env(safe-area-inset-left)';
        document.body.appendChild(probe);
        Module.safeAreaProbe = probe;
    }
    const style = getComputedStyle(probe);
    const canvas = Module.canvas;
    const scale = canvas && canvas.clientWidth ? canvas.width / canvas.clientWidth : 1;
    const insets = [ style.paddingTop, style.paddingRight, style.paddingBottom, style.paddingLeft ];
    for (let i = 0; i < 4; i++)
        HEAPF32[(out >> 2) + i] = (parseFloat(insets[i]) || 0) * scale;
});

// The insets change when the phone turns; reading them now and then is enough.
void followSafeArea()
{
    if (loop.Frames % 30 != 0)
        return;
    float insets[4] = {};
    readSafeArea(insets);
    UiLayout::SetSafeArea(insets[0], insets[1], insets[2], insets[3]);
}

void browserFrame()
{
    if (loopOver())
    {
        emscripten_cancel_main_loop();
        const std::string text = summary->Describe(loop.TheEngine->ActiveScene());
        endGame(text.c_str(), summary->MedianMilliseconds(), summary->P99Milliseconds(),
                summary->MeanDrawCalls(), summary->MeanTriangles());
        return;
    }
    followSafeArea();
    runFrame();
    publishState();
}
#endif
} // namespace

long RunMainLoop(Engine& engine, SceneView& view, long maxFrames)
{
    loop = Loop{&engine, &view, maxFrames, 0};
    summary = std::make_unique<FrameSummary>(maxFrames);
    SDL_AddEventWatch(watchLife, nullptr);
#ifdef __EMSCRIPTEN__
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, visibilityChanged);
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_FALSE, contextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_FALSE, contextRestored);
    // 0: as often as the browser draws the page. Never returns; main's locals stay alive.
    emscripten_set_main_loop(browserFrame, 0, 1);
    return loop.Frames;
#else
    while (!loopOver())
    {
        // Read on the main thread each frame: the window may move to another display.
        followDensity();
        runFrame();
    }
    SDL_DelEventWatch(watchLife, nullptr);
    Log::Info(summary->Describe(engine.ActiveScene()));
    return loop.Frames;
#endif
}

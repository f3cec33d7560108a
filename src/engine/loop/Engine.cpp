/*
 * Drives the program one frame at a time: Run repeats Frame until quitting is requested or the
 * frame limit is reached. Frame measures a duration, hands it to Time and Input, turns clicks into
 * calls on buttons or world objects, and spends game time in fixed physics steps before the
 * per-frame calls. A scene change requested during a frame is stored as a list index and carried
 * out by applyPendingScene once the old scene has finished that frame. Other code reaches the
 * instance through one file-level pointer, set by the constructor and cleared by the destructor.
 */
#include "engine/loop/Engine.h"

#include "engine/audio/Audio.h"
#include "engine/core/DebugLines.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneError.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/loop/EngineComponents.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UIButton.h"

#include <algorithm>
#include <cassert>

namespace
{
Engine* currentEngine = nullptr;
}

Engine::Engine(EngineSettings settings) : settings(settings)
{
    currentEngine = this;
    Time::Reset();
    Time::SetFixedDeltaTime(settings.FixedStep);
    Input::Configure(InputSettings::Defaults());
    // The constant seed starts every engine with the same random state, which reproducible runs
    // rely on.
    Random::InitState(5489u);
    DebugLines::Clear();
    RegisterEngineComponents();
}

Engine::~Engine()
{
    // The scene goes first, while the current-engine pointer is still set, so code run by its
    // teardown can still reach the engine.
    scene.reset();
    // An engine created later has taken over the pointer; it must not lose it when this one ends.
    if (currentEngine == this)
        currentEngine = nullptr;
}

Engine* Engine::Current()
{
    return currentEngine;
}

void Engine::LoadSceneList(const std::filesystem::path& file)
{
    sceneList = SceneList::Load(file);
}

// Changes no engine state, so callers can load first and give up the running scene only after
// success.
std::unique_ptr<Scene> Engine::loadFromList(int index)
{
    if (!sceneList.Contains(index))
        throw SceneError("scene list: there is no scene " + std::to_string(index) + " (the list holds " +
                         std::to_string(sceneList.Count()) + ")");
    const SceneList::Entry& entry = sceneList.Entries()[static_cast<size_t>(index)];
    return SceneLoader::LoadScene(entry.File, entry.Name, index);
}

void Engine::StartScene(int index)
{
    // The load completes before SetScene is entered, so an exception leaves the current scene
    // running.
    SetScene(loadFromList(index));
}

void Engine::StartScene(std::string_view name)
{
    int index = sceneList.IndexOf(name);
    if (index < 0)
        throw SceneError("scene list: there is no scene named '" + std::string(name) + "'");
    StartScene(index);
}

void Engine::SetScene(std::unique_ptr<Scene> next)
{
    // The old scene ends before the new one starts, so its OnDisable calls come first.
    scene.reset();
    scene = std::move(next);
    // Physics time left over from the old scene must not give the new one extra steps.
    accumulator = 0.0;
    // A pause menu and an ending belong to the scene they were opened in.
    SetPaused(PauseReason::Menu, false);
    // The Background reason stays as it was, because a scene change does not bring a hidden page
    // back.
    SetPaused(PauseReason::Ending, false);
    // Drops requests the old scene made, even during its teardown. Requests made by the new
    // scene's Run or by SceneStartHook come later and are kept.
    pendingScene.reset();
    if (scene)
    {
        Audio::SceneStarted(scene->Name);
        scene->Run();
        if (SceneStartHook)
            SceneStartHook(*scene);
    }
}

bool Engine::RequestScene(int index)
{
    if (!sceneList.Contains(index))
    {
        Log::Error("LoadScene: there is no scene " + std::to_string(index) + " in the scene list (it holds " +
                   std::to_string(sceneList.Count()) + "); the current scene keeps running.");
        return false;
    }
    // Only the index is stored here; the scene file is read at the end of the frame.
    pendingScene = index;
    return true;
}

bool Engine::RequestScene(std::string_view name)
{
    int index = sceneList.IndexOf(name);
    if (index < 0)
    {
        Log::Error("LoadScene: there is no scene named '" + std::string(name) +
                   "' in the scene list; the current scene keeps running.");
        return false;
    }
    pendingScene = index;
    return true;
}

void Engine::SetInputSource(std::unique_ptr<InputSource> source)
{
    input = std::move(source);
}

bool Engine::applyPendingScene()
{
    if (!pendingScene)
        return false;
    int index = *pendingScene;
    // Cleared before loading, so a scene that fails to load is not tried again every frame.
    pendingScene.reset();
    std::unique_ptr<Scene> next;
    try
    {
        next = loadFromList(index);
    }
    catch (const std::exception& error)
    {
        Log::Error(std::string(error.what()) + " (the current scene keeps running)");
        return false;
    }
    SetScene(std::move(next));
    return true;
}

// Handles clicks addressed to buttons by name first, then clicks at pixels, which go to a button
// or, failing that, to the world object under them.
void Engine::dispatchClicks()
{
    if (!scene)
        return;
    const InputFrame& frame = Input::Frame();
    for (const std::string& name : frame.ButtonClicks)
    {
        if (UIButton* button = UIButton::FindByName(*scene, name))
            button->Click();
        else
            Log::Error("Input: there is no active button named '" + name + "' in the scene.");
    }
    // A finger that lands on no on-screen control clicks where it landed, as the mouse does.
    clickPixels.assign(frame.Clicks.begin(), frame.Clicks.end());
    for (int i = 0; i < Input::TouchCount(); i++)
    {
        const Touch& touch = Input::GetTouch(i);
        if (touch.State == Touch::Phase::Began && !Input::TouchClaimed(touch.Id))
            clickPixels.push_back(touch.Position);
    }
    for (Vec2 pixel : clickPixels)
    {
        // The interface lies over the world: a button under the pointer takes the click.
        bool taken = false;
        // The first live button containing the pixel takes the click. The loop ends right after
        // Click, so it does not go on through the list once the handler may have changed the
        // scene.
        for (UIButton* button : scene->FindObjectsOfType<UIButton>())
            if (button->IsLive() && button->Contains(pixel))
            {
                button->Click();
                taken = true;
                break;
            }
        if (taken)
            continue;
        CameraHandle* camera = CameraHandle::Main();
        if (!camera)
            continue;
        Ray ray = camera->ScreenPointToRay(pixel, Input::ScreenSize());
        RaycastHit hit;
        if (!PhysicsWorld::Of(*scene).Raycast(ray, camera->FarClipPlane, hit, true))
            continue;
        ObjectHandle target(hit.HitCollider->Object());
        // OnMouseDown may change or destroy the object, so the handle and the component count are
        // tested on each pass, and components are reached by index instead of iterator.
        for (size_t i = 0; target && i < target->GetAllComponents().size(); i++)
        {
            Component* component = target->GetAllComponents()[i].get();
            if (component->IsLive())
                Scene::Call(*component, [](Component& c) { c.OnMouseDown(); });
        }
    }
}

void Engine::Frame()
{
    auto now = std::chrono::steady_clock::now();
    float duration = settings.FixedFrameDuration;
    if (duration <= 0.0f)
    {
        // The first frame has no earlier time to measure from and counts as 0. With the default
        // cap, a 2 s stall counts as 0.25 s; a fixed duration is not capped.
        duration = firstFrame ? 0.0f : std::chrono::duration<float>(now - lastFrame).count();
        duration = std::min(duration, settings.MaxFrameDuration);
    }
    lastFrame = now;
    firstFrame = false;
    Time::BeginFrame(duration, Paused());
    DebugLines::BeginFrame(Time::TimeSinceStart());

    inputFrame.BeginFrame();
    if (input)
        input->Poll(frameNumber, realTime, inputFrame);
    // Has to come before TouchControls::Track, which in turn precedes dispatchClicks, so that
    // fingers claimed by controls are known when clicks are handed out.
    Input::Apply(inputFrame, duration);
    if (scene)
        TouchControls::Track(*scene);
    if (inputFrame.Quit)
        quitRequested = true;
    // Advances while paused too, unlike game time. Poll has already run, so the first frame is
    // polled with time 0 and number 0.
    realTime += duration;
    frameNumber++;

    if (scene)
    {
        dispatchClicks();
        // With a 0.02 s step, a 0.05 s frame runs two steps and leaves 0.01 s for the next frame.
        accumulator += Time::DeltaTime();
        const double step = Time::FixedDeltaTime();
        int steps = 0;
        // A small tolerance keeps a frame exactly one step long from running no step at all.
        while (accumulator + 1e-9 >= step && steps < settings.MaxStepsPerFrame && scene)
        {
            scene->RunFixedUpdate();
            if (PhysicsWorld* physics = PhysicsWorld::IfAny(*scene))
                physics->Step(static_cast<float>(step));
            accumulator -= step;
            steps++;
        }
        // After the step limit, whole steps still owed are dropped and only the fraction is kept.
        // By default, 0.25 s runs five steps (0.10 s), and the remaining 0.15 s shrinks to about
        // 0.01 s.
        if (steps == settings.MaxStepsPerFrame && accumulator >= step)
            accumulator = std::fmod(accumulator, step);
        scene->RunUpdate();
        scene->ResumeRoutines(Time::TimeSinceStart());
        scene->RunLateUpdate();
        scene->EndFrame();
    }
    // A scene just loaded has run none of its start calls: nothing of it could be drawn. The old
    // scene's last picture stays on screen until the new one has run its first frame.
    bool changed = applyPendingScene();
    // The camera hears: positioned sounds pan and fade relative to it.
    if (CameraHandle* camera = scene ? CameraHandle::Main() : nullptr)
        Audio::SetListener(camera->Object()->WorldPosition(),
                           camera->Object()->WorldRotation() * Vec3(1, 0, 0));
    // Takes the frame's duration rather than game time, so audio keeps advancing while the game is
    // paused.
    Audio::Update(duration);
    if (DrawHook && scene && !changed)
        DrawHook(*scene);
}

long Engine::Run(long maxFrames)
{
    long frames = 0;
    // Tested before each frame: a quit requested during a frame lets that frame finish, and one
    // requested beforehand makes Run return 0.
    while (!quitRequested && (maxFrames < 0 || frames < maxFrames))
    {
        Frame();
        frames++;
    }
    return frames;
}

// endless-city: runs one scene of the game's scene list.

#include "FlightRecorder.h"
#include "MainLoop.h"
#include "SceneView.h"
#include "StopSignals.h"
#include "app/GameComponents.h"
#include "app/GameServices.h"
#include "engine/core/AssetReader.h"
#include "engine/core/Log.h"
#include "engine/core/NumberValidator.h"
#include "engine/core/Random.h"
#include "engine/core/SceneError.h"
#include "engine/core/SeedValidator.h"
#include "engine/core/StandardOutput.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSettings.h"
#include "engine/input/SdlInputSource.h"
#include "engine/loop/Engine.h"
#include "engine/render/PrimitiveRenderer.h"
#include "engine/scene/Scene.h"
#include "world/CatalogueLibrary.h"
#include "world/GenerateMapNearPlayer.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace
{
// Accepts digits only: "12" is an index, while "-1", "+1" and the empty text are treated as scene
// names. The number may still be too large for an int; run catches that when it converts the text.
bool isIndex(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Watches the active scene's city generator: a run whose city failed to start (a catalogue that
// does not load) or stopped on an error cannot do what it was asked. The generator is looked up once
// per scene, not every frame.
class CityWatch
{
public:
    // True when the scene's generator has failed.
    bool Failed(Scene& scene)
    {
        // A new scene, or the generator destroyed (a restart may build the scene at the same place).
        if (&scene != watched || (found && !generator))
        {
            // The result of the search is kept even when it is null: found then stays false, the
            // second half of the test cannot hold, and a scene without a generator is not searched
            // again each frame.
            watched = &scene;
            GenerateMapNearPlayer* lookedUp = scene.FindObjectOfType<GenerateMapNearPlayer>();
            generator = ComponentHandle<GenerateMapNearPlayer>(lookedUp);
            found = lookedUp != nullptr;
        }
        // An empty handle counts as not failed, so a scene without a city never ends the run here.
        return generator && generator->GetState() == GenerateMapNearPlayer::State::Failed;
    }

private:
    // Only its address is compared; it is never dereferenced, so it may point to a scene that is
    // gone.
    Scene* watched = nullptr;
    ComponentHandle<GenerateMapNearPlayer> generator;
    bool found = false;
};

// Returns 2 for what is refused before the scene list is read (options, window, screenshot folder)
// and 1 for failures after that. The callbacks set up here capture local variables by reference,
// so those variables must live as long as the main loop can call back.
int run(int argc, char** argv)
{
    CLI::App app{"Endless City: runs a scene of the game's scene list."};
    app.footer("Exit status: 0 when the run ended by itself, by --frames or by closing the window; 1 when "
               "the scene, its city or an output failed; 2 for a bad command line; 130 after SIGINT "
               "(Ctrl-C) and 143 after SIGTERM, which end the run like closing the window: the frame "
               "loop stops, the city generator is stopped and every output asked for is written.");
    std::string sceneArgument = "0";
    bool headless = false;
    // Stays negative when --frames is not given; the --flight-sheet test and the warning before
    // the loop rely on that.
    long frames = -1;
    std::string inputScript;
    // 0 stands for "not given". A value above 0 also puts the city generator in lockstep and is
    // passed on to GameServices as a flag.
    float fixedDt = 0.0f;
    // Optional, so that an explicit seed of 0 differs from no seed at all.
    std::optional<uint32_t> seed;
    std::string logLevel = "info";
    std::string assets;
    std::string screenshot;
    std::vector<std::string> screenshotEvery;
    int width = 960, height = 540;
    bool overlay = false;
    std::string flightSheet, cityGlb;
    bool cityStatistics = false;
    app.add_option("--scene", sceneArgument, "Scene to run: its index in the scene list or its name")
        ->capture_default_str();
    app.add_flag("--headless", headless,
                 "Run without a window, drawing into an offscreen surface (default: a window)");
    app.add_option("--frames", frames, "Stop after this many frames (default: until the game quits)")
        ->check(NumberValidator(NumberValidator::Kind::Whole, 0));
    app.add_option("--input-script", inputScript, "Drive input from this input script (JSON timeline)")
        ->check(CLI::ExistingFile);
    app.add_option("--fixed-dt", fixedDt, "Give every frame this duration in seconds (reproducible runs)")
        ->check(NumberValidator(NumberValidator::Kind::Real, 0, 1, true));
    app.add_option("--seed", seed, "Seed for the engine's random generator")
        ->check(SeedValidator(UINT32_MAX));
    app.add_option("--log-level", logLevel, "Lowest level printed: debug, info, warning, error or off")
        ->capture_default_str();
    app.add_option("--assets", assets,
                   "The assets folder (scene list, scenes, input settings; default: beside the program)");
    app.add_option("--screenshot", screenshot, "Headless: write the last frame to this PNG file");
    // Both values arrive as text in one vector, K first and DIR second; K is converted and checked
    // further down.
    app.add_option("--screenshot-every", screenshotEvery, "Headless: write every K-th frame into DIR")
        ->expected(2)
        ->type_name("K DIR");
    app.add_option("--width", width, "Width of the drawn frames in pixels")->check(CLI::Range(16, 8192));
    app.add_option("--height", height, "Height of the drawn frames in pixels")->check(CLI::Range(16, 8192));
    app.add_flag("--overlay", overlay, "Draw the overlay with frame time and counts");
    app.add_option("--flight-sheet", flightSheet,
                   "Headless, with --frames: write six frames spread over the run as one PNG sheet");
    app.add_option("--export-glb", cityGlb, "At the end, write the generated city to this glTF (.glb) file");
    app.add_flag("--city-stats", cityStatistics,
                 "At the end, print the city's statistics (chunks, blocks, chunk and frame times)");
    try
    {
        // On a parse error app.exit prints the help or the message and returns the CLI library's
        // own code, which is folded into the 0 or 2 that the footer promises.
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& error)
    {
        // --help is a ParseError too, whose code is 0.
        return app.exit(error) == 0 ? 0 : 2;
    }

    LogLevel level;
    if (!Log::ParseLevel(logLevel, level))
    {
        std::fprintf(stderr,
                     "endless-city: --log-level must be debug, info, warning, error or off, not '%s'\n",
                     logLevel.c_str());
        return 2;
    }
    Log::SetPrintLevel(level);
    if (!headless && (!screenshot.empty() || !screenshotEvery.empty()))
    {
        std::fprintf(stderr, "endless-city: --screenshot and --screenshot-every need --headless\n");
        return 2;
    }
    // Without --frames the count is -1, so this test refuses that case too.
    if (!flightSheet.empty() && (!headless || frames < 6))
    {
        std::fprintf(stderr, "endless-city: --flight-sheet needs --headless and --frames of at least 6\n");
        return 2;
    }
    int every = 0;
    if (!screenshotEvery.empty())
    {
        const std::string& text = screenshotEvery[0];
        // from_chars reports overflow through error and leaves stop at the first character it did
        // not use. "10" is read to its end and gives 10; "10x" stops at the x, so every is put
        // back to 0 and the test below refuses it.
        auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), every);
        if (error != std::errc() || stop != text.data() + text.size())
            every = 0;
        if (every < 1)
        {
            std::fprintf(stderr,
                         "endless-city: --screenshot-every K DIR needs a whole number K >= 1, not '%s'\n",
                         screenshotEvery[0].c_str());
            return 2;
        }
    }

    StopSignals::Install();
#ifdef SIGXFSZ
    // Under a file size limit (ulimit -f) a write fails with EFBIG and is reported naming its file,
    // instead of ending the game: the sound library's shared memory meets the limit before any
    // output does.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    KEPT_FOR_MAIN_LOOP std::unique_ptr<SceneView> view;
    try
    {
        // The constructor without a title makes the headless view; the one with a title opens a
        // window.
        view = headless ? std::make_unique<SceneView>(width, height)
                        : std::make_unique<SceneView>("Endless City", width, height);
    }
    catch (const std::runtime_error& error)
    {
        if (headless)
            std::fprintf(stderr, "endless-city: cannot draw headless: %s\n", error.what());
        else
            std::fprintf(stderr, "endless-city: cannot open a window (%s); run with --headless instead\n",
                         error.what());
        return 2;
    }
    view->ShowOverlay(overlay);
    try
    {
        // every is above 0 only after two values were read, so element 1 exists here.
        if (every > 0)
            view->ScreenshotEvery(every, screenshotEvery[1]);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "endless-city: --screenshot-every: %s\n", error.what());
        return 2;
    }
    if (!screenshot.empty())
        view->ScreenshotAtEnd(screenshot);

    KEPT_FOR_MAIN_LOOP std::unique_ptr<FlightRecorder> recorder;
    if (!flightSheet.empty() || !cityGlb.empty() || cityStatistics)
    {
        // Stays null when none of its three outputs is asked for, so each use outside this block
        // tests it first.
        recorder = std::make_unique<FlightRecorder>(frames);
        if (!flightSheet.empty())
            recorder->SheetTo(flightSheet);
        if (!cityGlb.empty())
            recorder->CityTo(cityGlb);
        // The parameters width and height hide the options of the same names: the recorder gets
        // the size the view reports for the frame, not the size asked for on the command line.
        view->AfterDraw = [&](Scene& scene, long frame, int width, int height)
        {
            recorder->AfterDraw(scene, frame, width, height);
        };
    }

    RegisterGameComponents();
    EngineSettings settings;
    settings.FixedFrameDuration = fixedDt;
    KEPT_FOR_MAIN_LOOP Engine engine(settings);
    KEPT_FOR_MAIN_LOOP CityWatch city;
    KEPT_FOR_MAIN_LOOP std::string cityFailure;
    // Draws the scene between the recorder's two marks, then looks for the reasons to stop early:
    // a failed screenshot, a failed city or a signal. Quit carries no reason, so the code after
    // the loop reads the same three states again to choose the messages and the exit status.
    engine.DrawHook = [&](Scene& scene)
    {
        if (recorder)
            recorder->DrawStarts();
        view->Draw(scene);
        if (recorder)
            recorder->DrawEnds();
        // A run that was asked for screenshots and cannot write them has failed.
        if (!view->Failure().empty())
            engine.Quit();
        // The test for an empty text makes the first failure final: the message is built once and
        // the generator is not asked again. It copies the scene's name, so it does not need the
        // scene later.
        if (cityFailure.empty() && city.Failed(scene))
        {
            cityFailure = "the city of scene '" + scene.Name + "' is not generated (the error is above)";
            engine.Quit();
        }
        // The signal handler only stores the number on the first signal; this poll is what turns
        // it into a stop.
        if (StopSignals::Received() != 0)
            engine.Quit();
    };
    // Seeded before the services and the scene are created, so any random numbers they draw
    // already follow the seed.
    if (seed)
        Random::InitState(*seed);
    // Fixed frame times ask for repeatable runs: the city generator then works in step with the frames.
    GenerateMapNearPlayer::SetLockstep(fixedDt > 0.0f);
    // Must come before Root is read below, because that one value then serves the catalogue
    // library, the scene list, the input settings and the services.
    if (!assets.empty())
        AssetReader::SetRoot(assets);
    const std::filesystem::path root = AssetReader::Root();
    CatalogueLibrary::SetAssetsRoot(root);
    KEPT_FOR_MAIN_LOOP std::unique_ptr<GameServices> services;
    try
    {
        engine.LoadSceneList(root / "scenes" / "scenes.json");
        // A missing input.json is no error; the input is then simply not configured here.
        if (AssetReader::Exists(root / "input.json"))
            Input::Configure(InputSettings::Load(root / "input.json"));
        services = std::make_unique<GameServices>(engine, root, fixedDt > 0.0f);
        // A script takes precedence over the window's own input. A headless run without a script
        // gets no input source here.
        if (!inputScript.empty())
            engine.SetInputSource(std::make_unique<InputScript>(InputScript::Load(inputScript)));
        else if (view->Windowed())
            engine.SetInputSource(std::make_unique<SdlInputSource>());
        // std::stoi throws out_of_range for digits beyond an int, such as 99999999999; the second
        // handler below turns that into an error message and status 1.
        if (isIndex(sceneArgument))
            engine.StartScene(std::stoi(sceneArgument));
        else
            engine.StartScene(sceneArgument);
    }
    catch (const SceneError& error)
    {
        Log::Error(error.what());
        return 1;
    }
    catch (const std::out_of_range&)
    {
        Log::Error("--scene " + sceneArgument + ": not a scene index");
        return 1;
    }
    if (frames < 0 && inputScript.empty())
        Log::Warning("Running until the game quits: no --frames and no input script were given.");
    long ran = RunMainLoop(engine, *view, frames);
    if (StopSignals::Received() != 0)
        Log::Info("Stopping on signal " + std::to_string(StopSignals::Received()) + " after " +
                  std::to_string(ran) + " frames.");
    // Checked before Finish, so a run whose screenshots already failed ends without writing its
    // closing outputs.
    if (!view->Failure().empty())
    {
        Log::Error(view->Failure());
        return 1;
    }
    try
    {
        view->Finish();
        if (recorder)
            recorder->Finish(engine.ActiveScene(), root);
    }
    catch (const std::runtime_error& error)
    {
        Log::Error(error.what());
        return 1;
    }
    // Reported only after Finish, so the outputs of a run with a failed city are still written
    // although its status is 1.
    if (!cityFailure.empty())
    {
        Log::Error(cityFailure);
        return 1;
    }
    // May be null, in which case the message shows an empty name.
    Scene* scene = engine.ActiveScene();
    Log::Info("Ran " + std::to_string(ran) + " frames; the scene at the end was '" +
              (scene ? scene->Name : "") + "'.");
    // Only a run without failures gets here: 0 stays 0, or becomes 130 after SIGINT (128 + 2). The
    // returns of 1 and 2 above bypass this, so a failure outranks a signal.
    return StopSignals::ExitStatus(0);
}
} // namespace

int main(int argc, char** argv)
{
    // run returns its status instead of calling exit, so its early returns pass through this one
    // place as well.
    return StandardOutput::Finish("endless-city", run(argc, argv));
}

#include "app/GameComponents.h"
#include "app/SceneView.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/loop/Engine.h"
#include "engine/render/Ui.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIJoystick.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiLayout.h"
#include "world/CatalogueLibrary.h"
#include "world/GenerateMapNearPlayer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// The shipped scenes drawn as the program draws them, at a screen size of the test's choosing.
class ShippedScreens : public ::testing::Test
{
protected:
    ShippedScreens()
    {
        RegisterGameComponents();
        CatalogueLibrary::SetAssetsRoot(EC_SOURCE_DIR "/assets");
        GenerateMapNearPlayer::SetLockstep(true);
    }
    ~ShippedScreens() override
    {
        GenerateMapNearPlayer::SetLockstep(false);
        UiLayout::Reset();
    }

    // A fresh engine and view of width x height running the scene, driven by the script's events.
    void Open(int width, int height, const std::string& scene, const std::string& events)
    {
        // One interface at a time: the old one goes first.
        engine.reset();
        view.reset();
        view = std::make_unique<SceneView>(width, height);
        view->Interface().ListDrawn = true;
        engine = std::make_unique<Engine>(EngineSettings{0.02f, 0.02f, 5, 0.25f});
        engine->LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
        Input::Configure(InputSettings::Load(EC_SOURCE_DIR "/assets/input.json"));
        // The layout follows the drawn size from the first frame on.
        Input::SetScreenSize({static_cast<float>(width), static_cast<float>(height)});
        engine->DrawHook = [this](Scene& s)
        {
            view->Draw(s);
        };
        engine->SetInputSource(
            std::make_unique<InputScript>(InputScript::Parse("{\"events\": [" + events + "]}", "script")));
        if (scene.find_first_not_of("0123456789") == std::string::npos)
            engine->StartScene(std::stoi(scene));
        else
            engine->StartScene(scene);
    }

    const std::vector<Ui::DrawnElement>& Drawn() { return view->Interface().Drawn(); }
    int CountDrawn(const std::string& kind)
    {
        int n = 0;
        for (const Ui::DrawnElement& e : Drawn())
            n += e.Kind == kind ? 1 : 0;
        return n;
    }

    std::unique_ptr<SceneView> view;
    std::unique_ptr<Engine> engine;
};

struct Screen
{
    int Width, Height;
    // Safe-area insets: top, right, bottom, left.
    float Insets[4];
};

// Every scene at phone and desktop sizes, with the on-screen controls shown (a finger landed off
// the screen): everything lies inside the safe area, nothing overlaps, what a finger presses is
// about 9 mm or more and the letters are readable.
TEST_F(ShippedScreens, EverySceneFitsEveryScreenWithoutOverlapsAndWithThumbSizedControls)
{
    const Screen screens[] = {
        {360, 640, {0, 0, 0, 0}},
        {1280, 720, {0, 0, 0, 0}},
        {2400, 1080, {0, 0, 0, 0}},
        // A phone held upright with a notch at the top and a gesture bar; one held sideways.
        {360, 640, {40, 0, 24, 0}},
        {2400, 1080, {0, 0, 0, 110}},
    };
    const std::string finger =
        R"({"frame": 0, "fingerDown": [1, -20, -20]}, {"frame": 1, "fingerUp": [1, -20, -20]})";
    LogCapture log;
    for (const Screen& screen : screens)
    {
        UiLayout::SetSafeArea(screen.Insets[0], screen.Insets[1], screen.Insets[2], screen.Insets[3]);
        for (int index = 0; index < 12; index++)
        {
            Open(screen.Width, screen.Height, std::to_string(index), finger);
            const std::string name = engine->ActiveScene()->Name;
            SCOPED_TRACE(fmt::format("{} at {} x {} (insets {} {} {} {})", name, screen.Width, screen.Height,
                                     screen.Insets[0], screen.Insets[1], screen.Insets[2], screen.Insets[3]));
            // Texts placed below others settle in the second frame; the countdowns show their time.
            engine->Run(4);
            ASSERT_EQ(engine->ActiveScene()->Name, name);
            const ScreenRect safe = UiLayout::SafeArea();
            const float thumb = UiLayout::MIN_TOUCH * UiLayout::Density();
            std::vector<const Ui::DrawnElement*> shown;
            for (const Ui::DrawnElement& e : Drawn())
                if (e.Rect.Size.x > 0 && e.Rect.Size.y > 0)
                    shown.push_back(&e);
            ASSERT_GE(shown.size(), 3u);
            for (const Ui::DrawnElement* e : shown)
            {
                EXPECT_TRUE(safe.Encloses(e->Rect))
                    << e->Kind << " '" << e->Label << "' at " << e->Rect.Min.x << ", " << e->Rect.Min.y
                    << " size " << e->Rect.Size.x << " x " << e->Rect.Size.y;
                if (e->Kind != "text")
                {
                    EXPECT_GE(std::min(e->Rect.Size.x, e->Rect.Size.y), thumb)
                        << e->Kind << " '" << e->Label << "'";
                }
            }
            for (size_t a = 0; a < shown.size(); a++)
                for (size_t b = a + 1; b < shown.size(); b++)
                    EXPECT_FALSE(shown[a]->Rect.Overlaps(shown[b]->Rect))
                        << shown[a]->Kind << " '" << shown[a]->Label << "' and " << shown[b]->Kind << " '"
                        << shown[b]->Label << "'";
            // Letters of at least 16 units: a readable size at any density.
            EXPECT_GE(UiLayout::Scale(), UiLayout::Density());
            engine->ActiveScene()->ForEachLive<UIText>([&](UIText& text)
                                                       { EXPECT_GE(text.FontSize, 16.0f) << text.Text; });
            if (index != 0)
            {
                EXPECT_GE(CountDrawn("stick"), 1) << "a scene where a player moves has its stick";
            }
        }
    }
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}

// A finger on each stick of Two Player: each player goes where its own stick points, by how far
// it is pushed, and the other stick's player is not pushed by it.
TEST_F(ShippedScreens, EachStickOfTwoPlayerDrivesItsOwnPlayer)
{
    // Where the sticks are, then the same scene afresh with the fingers on them.
    Open(960, 540, "Two Player", "");
    auto stick = [&](const char* path)
    {
        return engine->ActiveScene()->Find(path)->GetComponent<UIJoystick>();
    };
    const Vec2 l = stick("Canvas/Left Stick")->Centre(), r = stick("Canvas/Right Stick")->Centre();
    const float reach = stick("Canvas/Left Stick")->ScreenRadius();
    // Blue's finger pushes its stick all the way up (away from the camera), Orange's half way right.
    Open(960, 540, "Two Player",
         fmt::format(R"({{"frame": 2, "fingerDown": [1, {}, {}]}}, {{"frame": 2, "fingerDown": [2, {}, {}]}},
                        {{"frame": 3, "fingerMove": [1, {}, {}]}}, {{"frame": 3, "fingerMove": [2, {}, {}]}})",
                     l.x, l.y, r.x, r.y, l.x, l.y - 2 * reach, r.x + 0.5f * reach, r.y));
    Scene& scene = *engine->ActiveScene();
    auto* left = stick("Canvas/Left Stick");
    auto* right = stick("Canvas/Right Stick");
    SceneObject* blue = scene.Find("Blue");
    SceneObject* orange = scene.Find("Orange");
    const Vec3 blueStart = blue->WorldPosition(), orangeStart = orange->WorldPosition();
    engine->Run(62);
    ASSERT_TRUE(left->Grabbed());
    ASSERT_TRUE(right->Grabbed());
    EXPECT_NEAR(left->Vertical(), 1.0f, 1e-5f);
    EXPECT_NEAR(right->Horizontal(), 0.5f, 1e-5f);
    const Vec3 blueMoved = blue->WorldPosition() - blueStart,
               orangeMoved = orange->WorldPosition() - orangeStart;
    EXPECT_GT(blueMoved.z, 2.0f) << "Blue runs up the track";
    EXPECT_NEAR(blueMoved.x, 0.0f, 0.05f);
    EXPECT_GT(orangeMoved.x, 0.5f) << "Orange sidesteps to the right";
    EXPECT_NEAR(orangeMoved.z, 0.0f, 0.05f);
    EXPECT_LT(orangeMoved.x, blueMoved.z) << "half a push goes less far than a whole one";
}

// In the city, one finger walks with the stick while another looks around on the right half; a
// tap on the fly button takes off; the controls show from the first touch and hide on a key.
TEST_F(ShippedScreens, TwoFingersMoveAndLookAtOnceInTheCity)
{
    Open(960, 540, "Endless City", "");
    const Vec2 c =
        engine->ActiveScene()->Find("Touch Controls/Move Stick")->GetComponent<UIJoystick>()->Centre();
    // From frame 3: one finger pushes the stick up, the other slides 4 pixels right every frame.
    std::string events =
        fmt::format(R"({{"frame": 3, "fingerDown": [5, {}, {}]}}, {{"frame": 3, "fingerDown": [6, 700, 270]}},
                                       {{"frame": 4, "fingerMove": [5, {}, {}]}})",
                    c.x, c.y, c.x, c.y - 60);
    for (int f = 4; f <= 43; f++)
        events += fmt::format(R"(, {{"frame": {}, "fingerMove": [6, {}, 270]}})", f, 700 + 4 * (f - 3));
    events += R"(, {"frame": 44, "fingerUp": [6, 860, 270]}, {"frame": 44, "fingerUp": [5, 0, 0]},
                  {"frame": 60, "press": "w"})";
    Open(960, 540, "Endless City", events);
    engine->Run(3);
    EXPECT_EQ(CountDrawn("stick") + CountDrawn("touch button"), 0) << "hidden until a finger lands";
    Scene& scene = *engine->ActiveScene();
    auto* stick = scene.Find("Touch Controls/Move Stick")->GetComponent<UIJoystick>();
    SceneObject* player = scene.Find("Player");
    const Vec3 start = player->WorldPosition();
    const Quat heading = player->WorldRotation();
    engine->Run(20);
    EXPECT_TRUE(stick->Grabbed());
    EXPECT_NEAR(Input::GetAxis("Move Y"), 1.0f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Look X"), 0.4f, 1e-5f) << "4 pixels at the mouse's scale of 0.1";
    EXPECT_GE(CountDrawn("stick"), 1);
    EXPECT_EQ(CountDrawn("touch button"), 5) << "jump, run, jetpack, fly and pause";
    engine->Run(22);
    const Vec3 moved = player->WorldPosition() - start;
    EXPECT_GT(std::sqrt(moved.x * moved.x + moved.z * moved.z), 1.0f) << "walked";
    EXPECT_GT(Quat::Angle(heading, player->WorldRotation()), 20.0f) << "turned";
    EXPECT_FALSE(stick->Grabbed());

    // A key puts the keyboard back in charge: the controls hide.
    engine->Run(16);
    EXPECT_EQ(CountDrawn("stick") + CountDrawn("touch button"), 0);
}
} // namespace

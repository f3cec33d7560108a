#include "SceneFixture.h"
#include "app/GameComponents.h"
#include "app/SceneView.h"
#include "engine/render/Image.h"
#include "engine/ui/UIJoystick.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace
{
constexpr int WIDTH = 480;
constexpr int HEIGHT = 270;
const Vec2 CENTRE{120, 180};
constexpr float RADIUS = 50;

// A camera looking at the sky and an on-screen stick at CENTRE.
const char* SCENE = R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "rotation": [-30, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Stick", "components": [{"type": "UIJoystick", "Position": [120, 180], "Radius": 50,
                                      "AxisX": "Move X", "AxisY": "Move Y"}]}]})";

int brightness(const Image& image, Vec2 at)
{
    const std::uint8_t* p = image.At(static_cast<int>(at.x), static_cast<int>(at.y));
    return p[0] + p[1] + p[2];
}

// Pixels that differ between two pictures farther than reach from CENTRE along either axis.
int changesBeyond(const Image& a, const Image& b, float reach)
{
    int changes = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (std::abs(static_cast<float>(x) - CENTRE.x) > reach ||
                std::abs(static_cast<float>(y) - CENTRE.y) > reach)
                changes += std::memcmp(a.At(x, y), b.At(x, y), 4) != 0 ? 1 : 0;
    return changes;
}

class JoystickScreenshot : public SceneFixture
{
protected:
    void SetUp() override
    {
        RegisterGameComponents();
        Start({SCENE});
        Frames(2);
        stick = Current().Find("Stick")->GetComponent<UIJoystick>();
        ASSERT_NE(stick, nullptr);
    }

    // Draws the running scene as the program does and reads the picture back from its screenshot.
    Image Picture(const std::string& name)
    {
        const std::filesystem::path directory = std::filesystem::path(EC_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(directory);
        const std::filesystem::path file = directory / ("joystick-" + name + ".png");
        view.ScreenshotAtEnd(file);
        view.Draw(Current());
        view.Finish();
        return Image::LoadPng(file.string());
    }

    // Runs frames, counting them for Touch.
    void Frames(int count)
    {
        Run(count);
        framesRun += count;
    }

    // From the next frame on: the finger at these positions, one a frame, then held at the last;
    // null lifts it.
    void Touch(const std::vector<std::optional<Vec2>>& positions)
    {
        std::string events;
        for (size_t i = 0; i < positions.size(); i++)
            events += fmt::format(
                "{}{{\"frame\": {}, \"touch\": {}}}", i == 0 ? "" : ", ", framesRun + static_cast<long>(i),
                positions[i] ? fmt::format("[{}, {}]", positions[i]->x, positions[i]->y) : "null");
        Play("{\"events\": [" + events + "]}");
    }

    SceneView view{WIDTH, HEIGHT};
    UIJoystick* stick = nullptr;
    long framesRun = 0;
};

TEST_F(JoystickScreenshot, TheKnobFollowsAScriptedDragAndADisabledStickIsNotDrawn)
{
    stick->SetEnabled(false);
    const Image bare = Picture("disabled");
    stick->SetEnabled(true);
    const Image resting = Picture("resting");
    EXPECT_GT(brightness(resting, CENTRE), brightness(bare, CENTRE) + 30) << "the knob rests in the middle";
    EXPECT_GT(Image::CountDifferent(bare, resting, 8), 3000) << "the base disc shows";
    // The knob may stand on the rim, so the drawing reaches a knob's radius past it.
    const float reach = RADIUS * 1.45f + 3;
    EXPECT_EQ(changesBeyond(bare, resting, reach), 0);

    struct Case
    {
        const char* Name;
        Vec2 Finger;
        Vec2 Knob;
    };
    const Case cases[] = {
        {"held-in-the-middle", {120, 180}, {120, 180}},
        {"dragged-up-and-right", {150, 150}, {150, 150}},
        // Beyond the rim the stick is at full deflection in the finger's direction.
        {"dragged-beyond-the-rim", {320, 180}, {170, 180}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The finger lands on the stick, then slides to its place.
        const Vec2 between = (Vec2{121, 181} + c.Finger) * 0.5f;
        Touch({Vec2{121, 181}, between, c.Finger});
        Frames(5);
        ASSERT_TRUE(stick->Grabbed());
        const Image held = Picture(c.Name);
        // Inside the knob, off the rim.
        const Vec2 knob{c.Knob.x - 6, c.Knob.y + 4};
        EXPECT_GT(brightness(held, knob), brightness(resting, knob) + 30) << "the knob is under the finger";
        if (c.Knob.x != CENTRE.x || c.Knob.y != CENTRE.y)
        {
            EXPECT_LT(brightness(held, CENTRE), brightness(resting, CENTRE) - 30)
                << "the knob left the middle";
        }
        EXPECT_EQ(changesBeyond(bare, held, reach), 0) << "the finger beyond the rim draws nothing there";

        // Lifted, the knob springs back.
        Touch({std::nullopt});
        Frames(2);
        EXPECT_FALSE(stick->Grabbed());
        EXPECT_EQ(Image::MaxDifference(Picture(std::string(c.Name) + "-lifted"), resting), 0);
    }
}
} // namespace

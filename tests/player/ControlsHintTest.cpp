#include "player/ControlsHint.h"

#include "SceneFixture.h"
#include "engine/ui/UIText.h"
#include "player/PlayerComponents.h"

namespace
{
class ControlsHintTest : public SceneFixture
{
protected:
    ControlsHintTest() : SceneFixture(0.1f) { RegisterPlayerComponents(); }

    // A scene with the hint (shown 1 s, faded over 0.5 s), a button that shows it again, and
    // extra objects.
    void StartWith(const std::string& extra = "")
    {
        Start({R"({"objects": [{"name": "Hint", "components": [{"type": "UIText"},
                  {"type": "ControlsHint", "Text": "Hint", "Seconds": 1, "FadeSeconds": 0.5}]},
               {"name": "Controls", "components": [{"type": "UIButton", "Target": "Hint",
                  "Component": "ControlsHint", "Operation": "Show"}]})" +
               extra + "]}"});
    }
    UIText& Text() const { return *Find("Hint")->GetComponent<UIText>(); }
};

TEST_F(ControlsHintTest, ShowsTheControlsOnEnteringFadesAndComesBackFromAButton)
{
    StartWith();
    Run(1);
    EXPECT_EQ(Text().Text, ControlsHint::Describe(ControlsHint::Device::Keyboard));
    EXPECT_FLOAT_EQ(Text().Colour.a, 1.0f);
    Run(12);
    EXPECT_GT(Text().Colour.a, 0.0f) << "fading";
    EXPECT_LT(Text().Colour.a, 1.0f);
    Run(5);
    EXPECT_EQ(Text().Text, "") << "gone after 1.5 s";
    // A gamepad in use when the pause menu's Controls entry calls Show: its controls.
    Play(R"({"events": [{"frame": 0, "controller": [0, 0.8]}, {"frame": 1, "clickButton": "Controls"}]})");
    Run(2);
    EXPECT_EQ(Text().Text, ControlsHint::Describe(ControlsHint::Device::Gamepad));
    EXPECT_FLOAT_EQ(Text().Colour.a, 1.0f);
}

TEST_F(ControlsHintTest, OnScreenSticksMeanTouch)
{
    StartWith(R"(, {"name": "Stick", "components": [{"type": "UIJoystick", "Radius": 50}]})");
    Run(1);
    EXPECT_EQ(Text().Text, ControlsHint::Describe(ControlsHint::Device::Touch));
}
} // namespace

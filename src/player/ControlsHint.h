#pragma once

#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "engine/ui/UIText.h"

#include <string>

// The city's controls, shown in Text when the scene starts and again on Show (a button of a pause
// menu can call it), for the device in use: the keyboard and mouse, a gamepad (once one of its
// buttons or sticks is used), or touch (when the scene has on-screen sticks). The text stays
// Seconds, then fades out over FadeSeconds of real time. Main thread only.
class ControlsHint : public ComponentOf<ControlsHint>
{
public:
    // Which controls to show.
    enum class Device
    {
        Keyboard,
        Gamepad,
        Touch,
    };

    // Where the controls are shown.
    ComponentHandle<UIText> Text;
    // Seconds the hint stays fully shown.
    float Seconds = 6.0f;
    // Seconds it takes to fade out.
    float FadeSeconds = 1.5f;

    void Start() override;
    void Update() override;
    // Shows the controls again from full strength (a declared operation).
    void Show();
    // Whether the hint is on screen.
    bool Showing() const { return shownFor < Seconds + FadeSeconds; }
    // The device whose controls are shown.
    Device ShownDevice() const { return device; }
    // The controls of a device, one line each.
    static std::string Describe(Device device);

    static void DeclareFields(FieldList<ControlsHint>& fields);

private:
    Device deviceInUse() const;
    void write();

    Device device = Device::Keyboard;
    float shownFor = 0.0f;
    float baseAlpha = 1.0f;
};

#pragma once

#include "engine/input/InputSource.h"

#include <vector>

// Input from SDL2 events: keys (SDL key codes are the engine's), mouse motion and buttons, the
// fingers of a touch screen (SDL's finger events, several at once; the mouse SDL makes from them
// is ignored), game
// controllers through SDL's game-controller API (opened as they are plugged in: sticks, triggers
// and buttons, which also read as KeyCode::ControllerButton keys; the second controller's axes as
// index + 8; unplugging releases them) and the window's close request. Applies the cursor
// lock and visibility that game code asks for through Input when a video subsystem runs. Starts
// SDL's event and controller subsystems and stops them again. Main thread only.
class SdlInputSource : public InputSource
{
public:
    SdlInputSource();
    ~SdlInputSource() override;
    SdlInputSource(const SdlInputSource&) = delete;
    SdlInputSource& operator=(const SdlInputSource&) = delete;

    void Poll(long frame, double time, InputFrame& state) override;

private:
    // 0 for the first controller plugged in, 1 for any later one.
    int slot(int instance) const;

    std::vector<int> controllers;
    bool started = false;
    bool cursorLocked = false;
    bool cursorVisible = true;
};

#pragma once

#include "engine/input/InputFrame.h"

// Supplies input once per frame: SDL events, or an input script for headless runs and tests.
class InputSource
{
public:
    virtual ~InputSource() = default;
    // Updates state for the frame numbered frame (0 for the first) that starts at time seconds of
    // real time. MouseDelta, Clicks, ButtonClicks, KeysWentDown and ButtonsWentDown are cleared
    // and lifted fingers dropped by the caller before each call (InputFrame::BeginFrame).
    virtual void Poll(long frame, double time, InputFrame& state) = 0;
};

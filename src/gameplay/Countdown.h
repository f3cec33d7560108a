#pragma once

#include <string>

class UIText;

// The step both level countdowns share. Main thread only.
namespace Countdown
{
// Subtracts the last frame's duration from currentTime, logs the new value (the float's
// shortest decimal text), shows it in text when there is one, and returns whether the time has
// run out (0 or below). The value is logged every frame: as information when the whole second
// shown changes, else as debug detail, so the default log holds one line a second.
bool Tick(float& currentTime, UIText* text);
// The time left as players read it: whole seconds rounded up, "Time left 1:05"; "Time left 0:00"
// once run out.
std::string Format(float seconds);
} // namespace Countdown

#pragma once

#include <string>
#include <string_view>

// Game-controller buttons by index, in the order of SDL's game-controller API (so SDL events map
// one to one), with the names the input settings use.
class ControllerButton
{
public:
    static constexpr int NONE = -1;
    static constexpr int A = 0;
    static constexpr int B = 1;
    static constexpr int X = 2;
    static constexpr int Y = 3;
    static constexpr int BACK = 4;
    static constexpr int GUIDE = 5;
    static constexpr int START = 6;
    static constexpr int LEFT_STICK = 7;
    static constexpr int RIGHT_STICK = 8;
    static constexpr int LEFT_SHOULDER = 9;
    static constexpr int RIGHT_SHOULDER = 10;
    static constexpr int DPAD_UP = 11;
    static constexpr int DPAD_DOWN = 12;
    static constexpr int DPAD_LEFT = 13;
    static constexpr int DPAD_RIGHT = 14;
    // Buttons with an index below this have a name.
    static constexpr int COUNT = 15;

    // The index of a button name: "a", "b", "x", "y", "back", "guide", "start", "left stick",
    // "right stick", "left shoulder", "right shoulder", "dpad up", "dpad down", "dpad left",
    // "dpad right". Returns NONE for an unknown name.
    static int FromName(std::string_view name);
    // The name of an index, or the number for an index without one.
    static std::string Name(int button);
};

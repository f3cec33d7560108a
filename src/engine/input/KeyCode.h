#pragma once

#include <string>
#include <string_view>

// The engine's key codes. Printable keys use their lowercase ASCII code (M is 109, E 101,
// Q 113); the others match SDL's key codes, so SDL events map one to one.
class KeyCode
{
public:
    static constexpr int NONE = 0;
    static constexpr int BACKSPACE = 8;
    static constexpr int TAB = 9;
    static constexpr int RETURN = 13;
    static constexpr int ESCAPE = 27;
    static constexpr int SPACE = 32;
    static constexpr int F2 = 0x4000003B;
    static constexpr int F3 = 0x4000003C;
    static constexpr int F4 = 0x4000003D;
    static constexpr int F6 = 0x4000003F;
    static constexpr int F11 = 0x40000044;
    static constexpr int RIGHT = 0x4000004F;
    static constexpr int LEFT = 0x40000050;
    static constexpr int DOWN = 0x40000051;
    static constexpr int UP = 0x40000052;
    static constexpr int LEFT_CONTROL = 0x400000E0;
    static constexpr int LEFT_SHIFT = 0x400000E1;
    static constexpr int LEFT_ALT = 0x400000E2;
    static constexpr int RIGHT_CONTROL = 0x400000E4;
    static constexpr int RIGHT_SHIFT = 0x400000E5;
    static constexpr int RIGHT_ALT = 0x400000E6;
    // Game-controller buttons read as keys: controller 0 or 1 (in the order they were plugged
    // in), button as SDL numbers them (0 A, 1 B, 2 X, 3 Y, 4 back, 6 start, 11 to 14 the d-pad's
    // up, down, left and right).
    static constexpr int CONTROLLER_BUTTON = 0x50000000;
    static constexpr int ControllerButton(int controller, int button)
    {
        return CONTROLLER_BUTTON + controller * 32 + button;
    }
    // Whether a code is a game-controller button's.
    static constexpr bool IsControllerButton(int code)
    {
        return code >= CONTROLLER_BUTTON && code < CONTROLLER_BUTTON + 64;
    }

    // The code of a key name: a single printable character ("m", "M" and "1" alike), or one of
    // "space", "return", "escape", "tab", "backspace", "left", "right", "up", "down",
    // "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt", "f4", "f6", or a
    // controller button: "pad a", "pad b", "pad x", "pad y", "pad back", "pad start", "pad up",
    // "pad down", "pad left", "pad right" (the second controller: "pad2 a" and so on). Returns
    // NONE for an unknown name.
    static int FromName(std::string_view name);
    // A readable name of a code (the inverse of FromName where one exists, else the number).
    static std::string Name(int code);
};

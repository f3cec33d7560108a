#pragma once

#include <span>

class UIButton;

// Keyboard and gamepad steering of one list of buttons (the pause menu's, the settings'): up and
// down (arrows, "Move Y": w and s, the stick, the d-pad) move the focus, wrapping round; left and
// right ("Move X" or the arrows) are passed on to change a value; return, space or the gamepad's A
// choose; the gamepad's B backs out. Pointer clicks and taps reach the buttons through the engine as always.
// Main thread only.
class MenuNavigation
{
public:
    // What the player asked for this frame.
    enum class Action
    {
        None,
        Choose,
        Left,
        Right,
        // The gamepad's B: back out of the menu.
        Back,
    };

    // Reads this frame's input, moves the focus within buttons (marking the focused one) and
    // returns what else was asked; None for an empty list.
    Action Step(std::span<UIButton* const> buttons);
    // The focused button's index.
    int Focus() const { return focus; }
    // Puts the focus on index (wrapped into the list on the next Step).
    void SetFocus(int index) { focus = index; }

private:
    int focus = 0;
    float lastVertical = 0.0f;
    float lastHorizontal = 0.0f;
};

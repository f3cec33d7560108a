#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <vector>

class UIButton;

// Keyboard and gamepad control of a menu: one live button of the scene (in scene order) has the
// focus. "Move Y" up (w, up arrow, the stick or the d-pad up) and shift-tab move it to the
// previous button, "Move Y" down and tab to the next, wrapping round; "Move X" left and right
// move it to the nearest button (by height) of the column beside it, buttons of one column
// sharing their left edge, wrapping round from the last column to the first; return, space or the
// gamepad's A or start button click the focused one. Main thread only.
class ButtonNavigator : public ComponentOf<ButtonNavigator>
{
public:
    // Index of the focused button among the scene's live buttons.
    int FocusIndex = 0;

    void Update() override;
    void OnDisable() override;
    // The focused button, or null when the scene has none.
    UIButton* FocusedButton() const;

    static void DeclareFields(FieldList<ButtonNavigator>& fields)
    {
        fields.Add("FocusIndex", &ButtonNavigator::FocusIndex);
    }

private:
    std::vector<UIButton*> liveButtons() const;
    // The index of the button beside buttons[from] one column to the left (step -1) or right (+1).
    static int besideIndex(const std::vector<UIButton*>& buttons, int from, int step);

    // The stick counts as one step per push: it must come back before the next step.
    float lastVertical = 0.0f;
    float lastHorizontal = 0.0f;
};

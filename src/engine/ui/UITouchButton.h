#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"
#include "engine/ui/ScreenRect.h"

#include <optional>
#include <string>

class Scene;

// An on-screen button for a finger that stands for a key or an axis: while a finger that landed
// on it stays down, it holds Key (when set) as if that key were held and feeds the named Axis
// (when set) at 1, so game code that reads the keyboard's key or axis follows it; a tap within a
// single frame holds them for that frame. Placed by an anchor (UiLayout); shown and working only
// while the player uses the touch screen (Input::TouchActive). Main thread only.
class UITouchButton : public ComponentOf<UITouchButton>
{
public:
    // The scene lists its live touch buttons (Scene::ForEachLive) for the fingers and the drawing.
    using IndexedAs = UITouchButton;
    // The text on the button.
    std::string Label;
    // Where it is anchored: fractions of the safe area, (0, 0) top left (UiLayout).
    Vec2 Anchor;
    // Offset in interface units from the anchor.
    Vec2 Position;
    // Width and height in interface units.
    Vec2 Size{64, 64};
    // The key held while pressed (0: none).
    int Key = 0;
    // The named axis fed at 1 while pressed ("": none).
    std::string Axis;

    // Whether a finger holds it in this frame.
    bool Pressed() const { return finger.has_value(); }
    // Whether it is drawn and takes fingers now.
    bool Shown() const;
    // Where it is on the screen now, in pixels.
    ScreenRect Rect() const;
    // Lets go of its finger.
    void OnDisable() override;

    // Frame loop only, after the frame's input is applied: every live touch button of the scene
    // takes the fingers that land on it and holds its key and axis (TouchControls::Track calls it).
    static void TrackFingers(const Scene& scene);

    static void DeclareFields(FieldList<UITouchButton>& fields);

private:
    void track();

    std::optional<long long> finger;
};

#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/ScreenRect.h"

#include <string>

// A text element of the user interface, placed by an anchor (UiLayout) or just below another
// text, and wrapped so that it stays on the screen. The renderer draws it; game code writes Text.
class UIText : public ComponentOf<UIText>
{
public:
    // The scene lists its live text elements (Scene::ForEachLive), for the interface pass.
    using IndexedAs = UIText;
    // The text shown.
    std::string Text;
    // Where it is anchored: fractions of the safe area, (0, 0) top left (UiLayout).
    Vec2 Anchor;
    // Offset in interface units from the anchor (with the default anchor: the top-left corner).
    Vec2 Position;
    // Letter height in interface units.
    float FontSize = 24.0f;
    // Text colour (scene data: "Color").
    Color Colour = Color::White();
    // Another object's text: when it is shown, this text's top sits Position.y units below its
    // bottom (the anchor still places it across), so a stack of texts never overlaps however
    // they wrap.
    ObjectHandle Below;
    // Lines wrap at this width in units; 0 wraps at the safe area's far edge, a negative width
    // that many units short of it.
    float WrapWidth = 0.0f;

    // Where the renderer drew the text in the last frame (empty before), in pixels.
    ScreenRect Drawn;

    static void DeclareFields(FieldList<UIText>& fields)
    {
        fields.Add("Text", &UIText::Text)
            .Add("Anchor", &UIText::Anchor)
            .Add("Position", &UIText::Position)
            .Add("FontSize", &UIText::FontSize)
            .Add("Color", &UIText::Colour)
            .Add("Below", &UIText::Below)
            .Add("WrapWidth", &UIText::WrapWidth);
    }
};

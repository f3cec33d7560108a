#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <string>

// A text element of the user interface, placed in screen pixels from the top left. The renderer
// draws it; game code writes Text.
class UIText : public ComponentOf<UIText>
{
public:
    // The scene lists its live text elements (Scene::ForEachLive), for the interface pass.
    using IndexedAs = UIText;
    // The text shown.
    std::string Text;
    // Top left corner in pixels from the top left of the screen.
    Vec2 Position;
    // Letter height in pixels.
    float FontSize = 24.0f;
    // Text colour (scene data: "Color").
    Color Colour = Color::White();

    static void DeclareFields(FieldList<UIText>& fields)
    {
        fields.Add("Text", &UIText::Text)
            .Add("Position", &UIText::Position)
            .Add("FontSize", &UIText::FontSize)
            .Add("Color", &UIText::Colour);
    }
};

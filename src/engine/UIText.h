#pragma once

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/FieldList.h"
#include "engine/Vec2.h"

#include <string>

// A text element of the user interface, placed in screen pixels from the top left. The renderer
// draws it; game code writes Text.
class UIText : public ComponentOf<UIText>
{
public:
    std::string Text;
    Vec2 Position;
    float FontSize = 24.0f;
    Color Colour = Color::White();

    static void DeclareFields(FieldList<UIText>& fields)
    {
        fields.Add("Text", &UIText::Text)
            .Add("Position", &UIText::Position)
            .Add("FontSize", &UIText::FontSize)
            .Add("Color", &UIText::Colour);
    }
};

/*
 * Writes a vertical face as short text, such as "5c" for connector 5 at rotation 2, and resets it.
 */
#include "catalogue/VerticalFaceDetails.h"

std::string VerticalFaceDetails::ToString() const
{
    std::string text = std::to_string(Connector);
    if (Invariant)
        return text + "i";
    // Index 0 of the literal is filler; rotation 0 or one out of range adds no letter.
    if (Rotation >= 1 && Rotation <= 3)
        text += "_bcd"[Rotation];
    return text;
}

void VerticalFaceDetails::ResetConnector()
{
    Invariant = false;
    Connector = 0;
    Rotation = 0;
}

/*
 * Writes a side face's joining data as text and clears it; "s" takes precedence when both flags
 * are set.
 */
#include "catalogue/HorizontalFaceDetails.h"

std::string HorizontalFaceDetails::ToString() const
{
    return std::to_string(Connector) + (Symmetric ? "s" : Flipped ? "F" : "");
}

void HorizontalFaceDetails::ResetConnector()
{
    Connector = 0;
    Symmetric = false;
    Flipped = false;
}

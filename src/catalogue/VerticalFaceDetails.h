#pragma once

#include "catalogue/FaceDetails.h"

// A top or bottom face: either invariant under quarter turns, or turned by Rotation (0..3)
// against its connector's reference shape.
class VerticalFaceDetails : public FaceDetails
{
public:
    bool Invariant = false;
    int Rotation = 0;

    // The decimal connector, then "i" if invariant, else "", "b", "c" or "d" for rotation 0..3.
    std::string ToString() const override;
    // Connector 0, not invariant, rotation 0.
    void ResetConnector() override;
};

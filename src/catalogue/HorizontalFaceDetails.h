#pragma once

#include "catalogue/FaceDetails.h"

// A side face: a mirror-symmetric shape joins any face with its connector; otherwise a face joins
// only the other form (Flipped differs).
class HorizontalFaceDetails : public FaceDetails
{
public:
    bool Symmetric = false;
    bool Flipped = false;

    // The decimal connector, then "s" if symmetric, else "F" if flipped.
    std::string ToString() const override;
    // Connector 0, both flags cleared.
    void ResetConnector() override;
};

#pragma once

#include <memory>
#include <string>
#include <vector>

class Fingerprint;
class ModulePrototype;

// One face of a block type: its connector (faces join only with equal numbers; 0 means not yet
// assigned, 1 is the closed wall that joins no rooms), walkability, and authoring data.
class FaceDetails
{
public:
    virtual ~FaceDetails() = default;

    bool Walkable = false;
    int Connector = 0;
    // The face's mesh fingerprint; an authoring cache, never stored.
    std::shared_ptr<::Fingerprint> Fingerprint;
    // Prototypes that are not to stand against this face (authoring data).
    std::vector<ModulePrototype*> ExcludedNeighbours;
    // Authoring data for the neighbour sets.
    bool EnforceWalkableNeighbor = false;
    // The face is an opening through which rooms see each other.
    bool IsOcclusionPortal = false;

    // The connector text with its flags ("3s", "7F", "4i", "12d").
    virtual std::string ToString() const = 0;
    // Forgets the connector assignment.
    virtual void ResetConnector() = 0;

protected:
    FaceDetails() = default;
    FaceDetails(const FaceDetails&) = default;
    FaceDetails& operator=(const FaceDetails&) = default;
};

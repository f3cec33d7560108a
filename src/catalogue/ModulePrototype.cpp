#include "catalogue/ModulePrototype.h"

ModulePrototype::ModulePrototype() { Reset(); }

ModulePrototype::ModulePrototype(const ModulePrototype& other)
    : ComponentOf<ModulePrototype>(other), Probability(other.Probability), Spawn(other.Spawn),
      IsInterior(other.IsInterior), Left(other.Left), Down(other.Down), Back(other.Back), Right(other.Right),
      Up(other.Up), Forward(other.Forward)
{
}

bool ModulePrototype::ConnectorsSet() const
{
    for (const FaceDetails* face : Faces())
        if (face->Connector != 0)
            return true;
    return false;
}

void ModulePrototype::Reset()
{
    Up = VerticalFaceDetails();
    Down = VerticalFaceDetails();
    Right = HorizontalFaceDetails();
    Left = HorizontalFaceDetails();
    Forward = HorizontalFaceDetails();
    Back = HorizontalFaceDetails();
    for (FaceDetails* face : Faces())
        face->ExcludedNeighbours.clear();
}

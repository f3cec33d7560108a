/*
 * Builds one turned variant of a block and judges whether two variants may touch. A side face is
 * found by rotating the world direction into the prototype's faces, whereas top and bottom stay in
 * place and the module's turn is added to their stored rotation. Neighbour sets start at size
 * zero.
 */
#include "catalogue/Module.h"

#include "catalogue/Orientations.h"
#include "engine/scene/SceneObject.h"

#include <cassert>
#include <cmath>

namespace
{
ModuleSet emptyNeighbours()
{
    return ModuleSet::Sized(0);
}
} // namespace

Module::Module(SceneObject* templateObject, int rotation, int index)
    : Prototype(templateObject ? templateObject->GetComponent<ModulePrototype>() : nullptr),
      Template(templateObject),
      Rotation(rotation), PossibleNeighbors{emptyNeighbours(), emptyNeighbours(), emptyNeighbours(),
                                            emptyNeighbours(), emptyNeighbours(), emptyNeighbours()},
      Index(index)
{
    assert(Prototype && "a module template must carry a ModulePrototype");
    Name = Prototype->Object()->Name + " R" + std::to_string(rotation);
    float p = Prototype->Probability;
    // A probability of 0.5 gives 0.5 * ln 0.5, about -0.347.
    PLogP = p * std::log(p);
}

const FaceDetails& Module::GetFace(int direction) const
{
    return *Prototype->Faces()[Orientations::Rotate(direction, Rotation)];
}

bool Module::Fits(int direction, const Module& other) const
{
    int opposite = Orientations::Opposite(direction);
    if (Orientations::IsHorizontal(direction))
    {
        const auto& fa = static_cast<const HorizontalFaceDetails&>(GetFace(direction));
        const auto& fb = static_cast<const HorizontalFaceDetails&>(other.GetFace(opposite));
        // Without symmetry, 3 meets 3F, but neither form meets its own kind.
        return fa.Connector == fb.Connector && (fa.Symmetric || fa.Flipped != fb.Flipped);
    }
    const auto& fa = static_cast<const VerticalFaceDetails&>(*Prototype->Faces()[direction]);
    const auto& fb = static_cast<const VerticalFaceDetails&>(*other.Prototype->Faces()[opposite]);
    // Face rotation 1 on a module turned by 2 gives 3, which meets face rotation 3 on an unturned
    // module.
    return fa.Connector == fb.Connector &&
           (fa.Invariant || (fa.Rotation + Rotation) % 4 == (fb.Rotation + other.Rotation) % 4);
}

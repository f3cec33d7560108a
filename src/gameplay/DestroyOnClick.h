#pragma once

#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"

// Removes its object when the pointer goes down over one of its colliders. Main thread only.
class DestroyOnClick : public ComponentOf<DestroyOnClick>
{
public:
    void OnMouseDown() override { Object()->Destroy(); }
    static void DeclareFields(FieldList<DestroyOnClick>&) {}
};

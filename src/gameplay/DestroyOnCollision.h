#pragma once

#include "engine/scene/FieldList.h"

#include <string>

// On a contact with a collider whose own object is tagged strTag, removes this object and/or the
// other party (the object carrying the touching body, so a body with child colliders goes
// whole), as the flags ask. Main thread only.
class DestroyOnCollision : public ComponentOf<DestroyOnCollision>
{
public:
    std::string strTag;
    bool bDestroySelf = false;
    bool bDestroyOther = false;

    void OnCollisionEnter(const Collision& collision) override;
    static void DeclareFields(FieldList<DestroyOnCollision>& fields)
    {
        fields.Add("strTag", &DestroyOnCollision::strTag)
            .Add("bDestroySelf", &DestroyOnCollision::bDestroySelf)
            .Add("bDestroyOther", &DestroyOnCollision::bDestroyOther);
    }
};

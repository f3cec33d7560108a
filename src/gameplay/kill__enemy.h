#pragma once

#include "engine/scene/FieldList.h"

#include <string>

// Removes its object when one of its colliders touches a collider whose own object is tagged
// strTag (exact comparison). Main thread only.
class kill__enemy : public ComponentOf<kill__enemy>
{
public:
    // Tag of the objects whose touch removes this object.
    std::string strTag;

    void OnCollisionEnter(const Collision& collision) override;
    static void DeclareFields(FieldList<kill__enemy>& fields) { fields.Add("strTag", &kill__enemy::strTag); }
};

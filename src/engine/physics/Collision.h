#pragma once

#include "engine/math/Vec3.h"

class Collider;
class PhysicsBody;
class SceneObject;

// A new contact between two colliders, as one party sees it.
struct Collision
{
    // The other party's collider.
    Collider* OtherCollider = nullptr;
    // The rigid body carrying the other collider, or null for a static collider or a mover.
    PhysicsBody* OtherBody = nullptr;
    // A contact point in world coordinates and the contact normal pointing towards this party.
    Vec3 Point;
    Vec3 Normal;

    // The other party's object as the engine reports it: the object carrying the other rigid body
    // if there is one, else the other collider's own object. Damage, removal and placement act on it.
    SceneObject* OtherObject() const;
    // The other collider's own object. Tag tests look at this one.
    SceneObject* OtherColliderObject() const;
};

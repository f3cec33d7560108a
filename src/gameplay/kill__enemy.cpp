#include "gameplay/kill__enemy.h"

#include "engine/physics/Collision.h"
#include "engine/scene/SceneObject.h"

void kill__enemy::OnCollisionEnter(const Collision& collision)
{
    // The touching collider's own object is tested, not the body it belongs to.
    SceneObject* other = collision.OtherColliderObject();
    if (other && other->Tag == strTag)
        Object()->Destroy();
}

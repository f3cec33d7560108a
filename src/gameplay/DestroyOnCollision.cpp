/*
 * Filters contacts by the tag of the touched collider's own object, then destroys either party or
 * both.
 */
#include "gameplay/DestroyOnCollision.h"

#include "engine/physics/Collision.h"
#include "engine/scene/SceneObject.h"

void DestroyOnCollision::OnCollisionEnter(const Collision& collision)
{
    SceneObject* touching = collision.OtherColliderObject();
    if (!touching || touching->Tag != strTag)
        return;
    if (bDestroySelf)
        Object()->Destroy();
    // The tag came from the collider's object; what goes is the object OtherObject() returns,
    // which may be a parent of it.
    if (bDestroyOther)
        if (SceneObject* other = collision.OtherObject())
            other->Destroy();
}

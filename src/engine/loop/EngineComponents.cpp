/*
 * Fills the component registry with the engine's built-in types, each under a text name. The
 * Engine constructor calls it, so the names are in place before that engine loads a scene.
 */
#include "engine/loop/EngineComponents.h"

#include "engine/audio/Sound.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CapsuleMover.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Animator.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/ButtonNavigator.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIJoystick.h"
#include "engine/ui/UITouchButton.h"
#include "engine/ui/UITouchLook.h"
#include "engine/ui/UIText.h"

// A new built-in component type needs its own line here, with a name that no other type uses.
void RegisterEngineComponents()
{
    ComponentRegistry::Register<Animator>("Animator");
    // The one name that differs from its class: CameraHandle is registered as "Camera", while the
    // others use the class name unchanged.
    ComponentRegistry::Register<CameraHandle>("Camera");
    ComponentRegistry::Register<UIText>("UIText");
    ComponentRegistry::Register<UIButton>("UIButton");
    ComponentRegistry::Register<ButtonNavigator>("ButtonNavigator");
    ComponentRegistry::Register<UIJoystick>("UIJoystick");
    ComponentRegistry::Register<UITouchButton>("UITouchButton");
    ComponentRegistry::Register<UITouchLook>("UITouchLook");
    ComponentRegistry::Register<PhysicsBody>("PhysicsBody");
    ComponentRegistry::Register<BoxCollider>("BoxCollider");
    ComponentRegistry::Register<SphereCollider>("SphereCollider");
    ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider");
    ComponentRegistry::Register<MeshCollider>("MeshCollider");
    ComponentRegistry::Register<CapsuleMover>("CapsuleMover");
    ComponentRegistry::Register<Sound>("Sound");
}

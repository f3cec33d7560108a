/*
 * Ties the names that components carry in scene data to their C++ types, so the scene loader can
 * create them. The one function fills the shared ComponentRegistry and keeps no state of its own.
 * Each Register call is instantiated with a component class, which is why the headers are included
 * here.
 */
#include "gameplay/GameplayComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "gameplay/Bridge.h"
#include "gameplay/BulletControler.h"
#include "gameplay/CountDownTimer.h"
#include "gameplay/CountDownTimer_2.h"
#include "gameplay/Demo_switch.h"
#include "gameplay/DestroyAfter.h"
#include "gameplay/DestroyOnClick.h"
#include "gameplay/DestroyOnCollision.h"
#include "gameplay/EnemyHealthManager.h"
#include "gameplay/HealthDisplay.h"
#include "gameplay/HurtPlayer.h"
#include "gameplay/LevelEnding.h"
#include "gameplay/LoadLevelOnCollision.h"
#include "gameplay/MenuScript.h"
#include "gameplay/PlayerHealthManager.h"
#include "gameplay/ProjectileLauncher.h"
#include "gameplay/RestartLevelOnCollision.h"
#include "gameplay/RestartLevelWithButton.h"
#include "gameplay/ScrollingUVs_Layers.h"
#include "gameplay/Spawn.h"
#include "gameplay/SpawnOnCollision.h"
#include "gameplay/Spawner.h"
#include "gameplay/kill__enemy.h"
#include "gameplay/triger.h"

// A new component needs both its include and a Register line here. The string and the type are
// independent: a class can be renamed in C++ while its string stays, and existing scenes still
// find it.
void RegisterGameplayComponents()
{
    // Health and damage.
    ComponentRegistry::Register<PlayerHealthManager>("PlayerHealthManager");
    ComponentRegistry::Register<EnemyHealthManager>("EnemyHealthManager");
    ComponentRegistry::Register<HurtPlayer>("HurtPlayer");
    // The spelling has to match the scene data; changing only the string would leave scenes that
    // say BulletControler without their component.
    ComponentRegistry::Register<BulletControler>("BulletControler");
    ComponentRegistry::Register<kill__enemy>("kill__enemy");
    ComponentRegistry::Register<ProjectileLauncher>("ProjectileLauncher");
    ComponentRegistry::Register<HealthDisplay>("HealthDisplay");
    // Spawning and destruction.
    ComponentRegistry::Register<Spawn>("Spawn");
    ComponentRegistry::Register<SpawnOnCollision>("SpawnOnCollision");
    ComponentRegistry::Register<Spawner>("Spawner");
    ComponentRegistry::Register<DestroyAfter>("DestroyAfter");
    ComponentRegistry::Register<DestroyOnClick>("DestroyOnClick");
    ComponentRegistry::Register<DestroyOnCollision>("DestroyOnCollision");
    // Menu, levels and timers.
    ComponentRegistry::Register<MenuScript>("MenuScript");
    ComponentRegistry::Register<LoadLevelOnCollision>("LoadLevelOnCollision");
    ComponentRegistry::Register<RestartLevelOnCollision>("RestartLevelOnCollision");
    ComponentRegistry::Register<RestartLevelWithButton>("RestartLevelWithButton");
    ComponentRegistry::Register<triger>("triger");
    ComponentRegistry::Register<CountDownTimer>("CountDownTimer");
    // A type of its own beside CountDownTimer, so the suffix in the scene data decides which class
    // is created.
    ComponentRegistry::Register<CountDownTimer_2>("CountDownTimer_2");
    ComponentRegistry::Register<Bridge>("Bridge");
    ComponentRegistry::Register<Demo_switch>("Demo_switch");
    ComponentRegistry::Register<ScrollingUVs_Layers>("ScrollingUVs_Layers");
    // Enemies find this component through their scene, not through a field, so scene data needs no
    // link to it.
    ComponentRegistry::Register<LevelEnding>("LevelEnding");
}

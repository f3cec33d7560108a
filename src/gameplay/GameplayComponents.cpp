#include "gameplay/GameplayComponents.h"

#include "engine/scene/ComponentRegistry.h"

void RegisterGameplayComponents() {}

#include "world/WorldComponents.h"

#include "engine/scene/ComponentRegistry.h"

void RegisterWorldComponents() {}

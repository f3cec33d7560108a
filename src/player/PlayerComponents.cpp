#include "player/PlayerComponents.h"

#include "engine/scene/ComponentRegistry.h"

void RegisterPlayerComponents() {}

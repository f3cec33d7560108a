#include "culling/CullingComponents.h"

#include "engine/scene/ComponentRegistry.h"

void RegisterCullingComponents() {}

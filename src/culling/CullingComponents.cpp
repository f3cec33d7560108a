/*
 * Registers the culling's four component types with the component registry, each under a string
 * equal to its class name.
 */
#include "culling/CullingComponents.h"

#include "culling/CullingData.h"
#include "culling/CullingDebug.h"
#include "culling/OcclusionCulling.h"
#include "culling/RangeCulling.h"
#include "engine/scene/ComponentRegistry.h"

void RegisterCullingComponents()
{
    ComponentRegistry::Register<CullingData>("CullingData");
    ComponentRegistry::Register<OcclusionCulling>("OcclusionCulling");
    ComponentRegistry::Register<RangeCulling>("RangeCulling");
    ComponentRegistry::Register<CullingDebug>("CullingDebug");
}

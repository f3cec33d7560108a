/*
 * Keeps ChunksInRange, the list the occlusion culling works on, down to the chunks near the
 * camera. LateUpdate runs UpdateRange, which first asks ready for a camera and an initialised
 * registry, then does its sweep only when the camera's chunk address has changed. The sweep drops
 * far chunks before it adds near ones, and the list and each chunk's render range flag are changed
 * together. Disabling puts every chunk back.
 */
#include "culling/RangeCulling.h"

#include "culling/CullingData.h"
#include "engine/core/Log.h"
#include "solver/AbstractMap.h"
#include "world/MapBehaviour.h"

#include <cmath>
#include <string>

void RangeCulling::OnEnable()
{
    cullingData = ComponentHandle<CullingData>(Object()->GetComponent<CullingData>());
}

void RangeCulling::OnDisable()
{
    CullingData* data = cullingData.Get();
    if (!data || Object()->IsDestroyed() || Object()->IsDestroyPending())
        return;
    // Emptied first because the loop below adds every chunk; those still in range would otherwise
    // be listed twice.
    data->ChunksInRange.clear();
    data->ForgetDroppedChunks();
    for (auto& [address, chunk] : data->Chunks)
    {
        data->ChunksInRange.push_back(chunk.get());
        chunk->SetInRenderRange(true);
    }
}

void RangeCulling::LateUpdate()
{
    UpdateRange();
}

float RangeCulling::MinimumRange() const
{
    CullingData* data = cullingData.Get();
    float edge = AbstractMap::BLOCK_SIZE * static_cast<float>(data ? data->EffectiveChunkSize() : 1);
    // No point of a chunk is farther than half its diagonal from the centre. For 4 slots of 2
    // units, 8 * 1.732 * 0.5 + 4 is about 10.9.
    return edge * std::sqrt(3.0f) * 0.5f + 2.0f * AbstractMap::BLOCK_SIZE;
}

float RangeCulling::EffectiveRange() const
{
    float minimum = MinimumRange();
    // The finite test also turns away infinity, which would pass the comparison and then break the
    // cast to int in UpdateRange.
    return std::isfinite(Range) && Range >= minimum ? Range : minimum;
}

float RangeCulling::ShownReach() const
{
    CullingData* data = cullingData.Get();
    float edge = AbstractMap::BLOCK_SIZE * static_cast<float>(data ? data->EffectiveChunkSize() : 1);
    return EffectiveRange() + 1.5f * edge * std::sqrt(2.0f);
}

bool RangeCulling::ready()
{
    std::string where = Object() ? Object()->GetPath() : std::string("?");
    if (!Camera)
    {
        if (!warnedNoCamera)
            Log::Warning("RangeCulling on '" + where + "' has no Camera; no chunk leaves the range.");
        warnedNoCamera = true;
        return false;
    }
    if (!cullingData && Object())
        cullingData = ComponentHandle<CullingData>(Object()->GetComponent<CullingData>());
    if (!cullingData || !cullingData->Initialized())
    {
        if (!warnedNotReady)
            Log::Warning("RangeCulling on '" + where +
                         "' found no initialised CullingData; nothing is culled until the map exists.");
        warnedNotReady = true;
        return false;
    }
    // Checked last because the minimum depends on the chunk size, which needs the registry.
    if (!warnedRange && EffectiveRange() != Range)
    {
        Log::Warning("RangeCulling.Range " + std::to_string(Range) + " on '" + where +
                     "' would deactivate the chunks under the camera; " + std::to_string(MinimumRange()) +
                     " is used.");
        warnedRange = true;
    }
    return true;
}

void RangeCulling::UpdateRange()
{
    if (!ready())
        return;
    CullingData& data = *cullingData.Get();
    // Asked on each call, before the early return, so a changed Range reaches the map even while
    // the camera stays in its chunk.
    if (MapBehaviour* map = data.GetMapBehaviour())
        map->RequireBlocksWithin(ShownReach());
    Vec3 camera = Camera->Position();
    Vec3i address = data.GetChunkAddress(data.GetMapPosition(camera));
    if (address == previousChunkAddress)
        return;
    previousChunkAddress = address;
    updates++;
    float range = EffectiveRange();

    auto& list = data.ChunksInRange;
    for (size_t i = 0; i < list.size();)
    {
        if (Vec3::Distance(list[i]->Bounds.Center, camera) > range)
        {
            list[i]->SetInRenderRange(false);
            // The next element moves into slot i, so i advances only when nothing is erased.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            i++;
    }

    int chunkSize = data.EffectiveChunkSize();
    int r = static_cast<int>(range / (static_cast<float>(chunkSize) * AbstractMap::BLOCK_SIZE));
    // Rounds up to cover a partly filled top layer: height 10 with chunk size 4 gives 13 / 4 = 3
    // layers.
    int h = (data.MapHeight() + chunkSize - 1) / chunkSize;
    for (int x = address.x - r; x <= address.x + r; x++)
        for (int y = 0; y < h; y++)
            for (int z = address.z - r; z <= address.z + r; z++)
            {
                Vec3i candidate{x, y, z};
                if (Vec3::Distance(camera, data.GetChunkCenter(candidate)) > range)
                    continue;
                // A lookup with find never creates a chunk, and skipping those already in range
                // keeps the list free of duplicates.
                auto found = data.Chunks.find(candidate);
                if (found == data.Chunks.end() || found->second->InRenderRange())
                    continue;
                found->second->SetInRenderRange(true);
                list.push_back(found->second.get());
            }
}

void RangeCulling::DeclareFields(FieldList<RangeCulling>& fields)
{
    fields.Add("Camera", &RangeCulling::Camera).Add("Range", &RangeCulling::Range);
}

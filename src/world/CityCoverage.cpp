/*
 * Compares the chunks near the target with a set of built addresses that is kept between calls and
 * grows by the newly built ones.
 */
#include "world/CityCoverage.h"

#include "engine/scene/SceneObject.h"
#include "world/GenerateMapNearPlayer.h"

#include <algorithm>
#include <cmath>

void CityCoverage::Sample(const GenerateMapNearPlayer& generator)
{
    SceneObject* target = generator.Target.Get();
    if (!target || !generator.Object())
        return;
    if (const auto builtCount = static_cast<size_t>(std::max(generator.ChunksBuilt(), 0L)); builtCount > seen)
    {
        // Built chunks are the first entries of the generator's list: a count rising from 5 to 8
        // adds entries 5, 6 and 7.
        for (Vec3i address : generator.GeneratedChunks(seen, builtCount))
            builtChunks.insert(address);
        seen = builtCount;
    }
    Vec3 t = target->WorldPosition();
    Vec3 origin = generator.Object()->WorldPosition();
    const float cw = static_cast<float>(generator.ChunkSize) * AbstractMap::BLOCK_SIZE;
    // Chunks start half a block before their first slot's position: with ChunkSize 4, chunk 0
    // spans -0.5 to 3.5 blocks, centre 1.5.
    const float half = AbstractMap::BLOCK_SIZE / 2.0f;
    float rx = t.x - origin.x, rz = t.z - origin.z;
    // Converting NaN or an oversized float to int is undefined, so such a target adds no sample.
    if (!std::isfinite(rx) || !std::isfinite(rz) || std::fabs(rx) > 1e8f || std::fabs(rz) > 1e8f)
        return;
    int tx = static_cast<int>(std::floor((rx + half) / cw)),
        tz = static_cast<int>(std::floor((rz + half) / cw));
    int reach = static_cast<int>(std::ceil(distance / cw)) + 1;
    bool gap = false;
    for (int x = tx - reach; x <= tx + reach; x++)
        for (int z = tz - reach; z <= tz + reach; z++)
        {
            float cx = cw * (static_cast<float>(x) + 0.5f) - half,
                  cz = cw * (static_cast<float>(z) + 0.5f) - half;
            if (std::sqrt((cx - rx) * (cx - rx) + (cz - rz) * (cz - rz)) >= distance)
                continue;
            samples++;
            if (builtChunks.contains({x, 0, z}))
                built++;
            else
                gap = true;
        }
    if (gap)
        framesWithGaps++;
}

/*
 * Measures how many chunks near the target are built. Each Sample first takes over newly generated
 * chunks into order, then walks the chunks around the target and compares each one's place in that
 * list with the generator's built count.
 */
#include "world/CityCoverage.h"

#include "engine/scene/SceneObject.h"
#include "world/GenerateMapNearPlayer.h"

#include <cmath>

void CityCoverage::Sample(const GenerateMapNearPlayer& generator)
{
    SceneObject* target = generator.Target.Get();
    if (!target || !generator.Object())
        return;
    // Compares counts first, so the list is copied only in frames that brought new chunks.
    if (generator.ChunksGenerated() > static_cast<long>(seen))
    {
        std::vector<Vec3i> list = generator.GeneratedChunks();
        for (; seen < list.size(); seen++)
            order.emplace(list[seen], static_cast<long>(seen));
    }
    // Chunks are built in list order: with a count of 3, places 0 to 2 stand built.
    const long builtCount = generator.ChunksBuilt();
    Vec3 t = target->WorldPosition();
    Vec3 origin = generator.Object()->WorldPosition();
    const float cw = static_cast<float>(generator.ChunkSize) * AbstractMap::BLOCK_SIZE;
    const float half = AbstractMap::BLOCK_SIZE / 2.0f;
    float rx = t.x - origin.x, rz = t.z - origin.z;
    if (!std::isfinite(rx) || !std::isfinite(rz) || std::fabs(rx) > 1e8f || std::fabs(rz) > 1e8f)
        return;
    // Cells start half a slot before the first slot centre: with 4-slot chunks, 3.4 slots is chunk
    // 0 and 3.6 is chunk 1.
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
            auto found = order.find({x, 0, z});
            if (found != order.end() && found->second < builtCount)
                built++;
            else
                gap = true;
        }
    if (gap)
        framesWithGaps++;
}

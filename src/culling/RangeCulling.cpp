/*
 * Keeps the registry's list of chunks in range, and the matching switch on each chunk, in step
 * with the camera's position. Every frame the update checks that a camera and an initialised
 * registry exist and tells the map how far blocks are needed; the list itself is reworked only
 * when the camera enters another chunk. That rework first drops chunks too far away, then adds
 * those newly near. List and switch must change together, because adding trusts the switch alone;
 * the validation compares the two. Disabling puts every chunk back in range.
 */
#include "culling/RangeCulling.h"

#include "culling/CullingData.h"
#include "engine/core/DebugChecks.h"
#include "engine/core/Log.h"
#include "solver/AbstractMap.h"
#include "world/MapBehaviour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <string>
#include <unordered_set>

void RangeCulling::OnEnable()
{
    cullingData = ComponentHandle<CullingData>(Object()->GetComponent<CullingData>());
}

void RangeCulling::OnDisable()
{
    CullingData* data = cullingData.Get();
    if (!data || Object()->IsDestroyed() || Object()->IsDestroyPending())
        return;
    // Refilled from the registry's own chunks after the dropped ones are forgotten, so no pointer
    // from the old list survives.
    data->ChunksInRange.clear();
    data->ForgetDroppedChunks();
    for (auto& [address, chunk] : data->Chunks)
    {
        data->ChunksInRange.push_back(chunk.get());
        chunk->SetInRenderRange(true);
    }
    fail(ValidateList());
}

void RangeCulling::LateUpdate()
{
    UpdateRange();
}

float RangeCulling::EffectiveRange() const
{
    // Replaces only NaN and the infinities. A negative range passes through, and then no distance
    // test succeeds and just the camera's own chunk stays.
    return std::isfinite(Range) ? Range : DEFAULT_RANGE;
}

float RangeCulling::ShownReach() const
{
    CullingData* data = cullingData.Get();
    float edge = AbstractMap::BLOCK_SIZE * static_cast<float>(data ? data->EffectiveChunkSize() : 1);
    // The camera's own chunk is shown at any range: its farthest block is within the diagonal.
    return std::max(EffectiveRange(), 0.0f) + 1.5f * edge * std::sqrt(2.0f);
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
    // Looks again on each call while the handle is empty, so a CullingData added after OnEnable is
    // still found.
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
    if (!warnedRange && !std::isfinite(Range))
    {
        Log::Warning("RangeCulling.Range on '" + where + "' is not a finite number; " +
                     std::to_string(DEFAULT_RANGE) + " is used.");
        warnedRange = true;
    }
    return true;
}

void RangeCulling::UpdateRange()
{
    if (!ready())
        return;
    CullingData& data = *cullingData.Get();
    // Asked before the early return below, so the request follows the camera within a chunk too.
    if (MapBehaviour* map = data.GetMapBehaviour())
        map->RequireBlocksWithin(ShownReach());
    Vec3 camera = Camera->Position();
    Vec3i address = data.GetChunkAddress(data.GetMapPosition(camera));
    // Only the address is compared: a changed Range takes effect when the camera next enters
    // another chunk.
    if (address == previousChunkAddress)
        return;
    previousChunkAddress = address;
    updates++;
    float range = EffectiveRange();
    // The chunk the camera stands in stays whatever the range: a range below half a chunk's
    // diagonal would otherwise switch off the floor under the camera when it stands near a corner.
    auto own = data.Chunks.find(address);
    const Chunk* ownChunk = own == data.Chunks.end() ? nullptr : own->second.get();

    // The chunks that stay keep their order, in one sweep over the list.
    auto& list = data.ChunksInRange;
    // The next slot to write, never ahead of the one being read. From A, B, C with B too far, C
    // moves to slot 1 and the list shrinks to 2.
    size_t kept = 0;
    for (Chunk* chunk : list)
    {
        if (chunk != ownChunk && Vec3::Distance(chunk->Bounds.Center, camera) > range)
            chunk->SetInRenderRange(false);
        else
            list[kept++] = chunk;
    }
    list.resize(kept);

    int chunkSize = data.EffectiveChunkSize();
    int r = static_cast<int>(range / (static_cast<float>(chunkSize) * AbstractMap::BLOCK_SIZE));
    // Rounded up so that a partly filled top layer is visited: height 10 with chunk size 4 gives 3
    // layers.
    int h = static_cast<int>(std::ceil(static_cast<float>(data.MapHeight()) / static_cast<float>(chunkSize)));
    auto add = [&](Chunk& chunk)
    {
        // The switch stands for membership, which keeps chunks that survived the sweep from being
        // listed twice.
        if (chunk.InRenderRange())
            return;
        chunk.SetInRenderRange(true);
        list.push_back(&chunk);
    };
    for (int x = address.x - r; x <= address.x + r; x++)
        for (int y = 0; y < h; y++)
            for (int z = address.z - r; z <= address.z + r; z++)
            {
                Vec3i candidate{x, y, z};
                if (Vec3::Distance(camera, data.GetChunkCenter(candidate)) > range)
                    continue;
                auto found = data.Chunks.find(candidate);
                if (found != data.Chunks.end())
                    add(*found->second);
            }
    if (own != data.Chunks.end())
        add(*own->second);
    if (DebugChecks::Enabled())
        fail(validateUpdate(camera, ownChunk));
}

std::string RangeCulling::ValidateList() const
{
    CullingData* data = cullingData.Get();
    if (!data)
        return {};
    std::unordered_set<const Chunk*> held, listed;
    for (const auto& [address, chunk] : data->Chunks)
        held.insert(chunk.get());
    for (const Chunk* chunk : data->ChunksInRange)
    {
        if (!listed.insert(chunk).second)
            return fmt::format("a chunk centred at {} is listed in range twice",
                               chunk->Bounds.Center.ToString());
        // Must precede any read through the pointer, which may dangle if the registry no longer
        // holds the chunk. The duplicate message above may read it, since its first occurrence
        // passed this test.
        if (!held.contains(chunk))
            return "a chunk listed in range is not one of the registry's chunks";
        if (!chunk->InRenderRange())
            return fmt::format("the chunk centred at {} is listed in range but switched out of range",
                               chunk->Bounds.Center.ToString());
    }
    // A chunk switched on but unlisted would stay on: the sweep never meets it and adding skips
    // it.
    for (const auto& [address, chunk] : data->Chunks)
        if (chunk->InRenderRange() && !listed.contains(chunk.get()))
            return fmt::format("the chunk {} is in range but not listed", address.ToString());
    return {};
}

// Call only after ready() has succeeded, since the registry is read without a null check, and with
// the camera position the update used.
std::string RangeCulling::validateUpdate(Vec3 camera, const Chunk* ownChunk) const
{
    std::string problem = ValidateList();
    if (!problem.empty())
        return problem;
    const auto& list = cullingData->ChunksInRange;
    if (ownChunk && std::find(list.begin(), list.end(), ownChunk) == list.end())
        return "the camera's own chunk is not in range";
    for (const Chunk* chunk : list)
        if (chunk != ownChunk && Vec3::Distance(chunk->Bounds.Center, camera) > EffectiveRange())
            return fmt::format("the chunk centred at {} is listed though it lies beyond the range",
                               chunk->Bounds.Center.ToString());
    return {};
}

void RangeCulling::fail(const std::string& problem) const
{
    if (DebugChecks::Enabled())
        DebugChecks::Check("RangeCulling", problem);
}

void RangeCulling::DeclareFields(FieldList<RangeCulling>& fields)
{
    fields.Add("Camera", &RangeCulling::Camera).Add("Range", &RangeCulling::Range);
}

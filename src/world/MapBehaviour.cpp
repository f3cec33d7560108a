#include "world/MapBehaviour.h"

#include "catalogue/BlockPalette.h"
#include "catalogue/ModuleData.h"
#include "catalogue/ModulePrototype.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Quat.h"
#include "engine/render/RenderHandle.h"
#include "engine/scene/SceneObject.h"
#include "solver/Slot.h"
#include "world/CatalogueLibrary.h"
#include "world/PaletteMaterials.h"
#include "world/SlotRegistry.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace
{
// Floor to a grid coordinate, clamped so that neighbours of the result are still ints.
int32_t gridFloor(double value)
{
    if (std::isnan(value))
        return 0;
    double limit = MapBehaviour::GRID_LIMIT;
    return static_cast<int32_t>(std::floor(std::clamp(value, -limit, limit)));
}

std::string describe(const BoundaryConstraint& c)
{
    static const char* directions[] = {"up", "down", "horizontal"};
    int direction = static_cast<int>(c.Direction);
    return "(layer " + std::to_string(c.RelativeY) + ", " +
           (direction >= 0 && direction < 3 ? directions[direction] : "?") + ", " +
           (c.Mode == BoundaryConstraint::ConstraintMode::EnforceConnector ? "enforce" : "exclude") +
           " connector " + std::to_string(c.Connector) + ")";
}

// Hands the block's renderers that draw with the catalogue's block material the given one; the
// material is shared, so no renderer gets a copy of its own.
void paint(SceneObject& block, const std::shared_ptr<Material>& material)
{
    for (RenderHandle* renderer : block.GetComponentsInChildren<RenderHandle>(true))
        if (renderer->GetSharedMaterial() == CatalogueLibrary::BlockMaterial())
            renderer->SetSharedMaterial(material);
}
} // namespace

MapBehaviour::MapBehaviour(const MapBehaviour& other)
    : ComponentOf<MapBehaviour>(other), MapHeight(other.MapHeight),
      BoundaryConstraints(other.BoundaryConstraints),
      ApplyBoundaryConstraints(other.ApplyBoundaryConstraints), ModuleData(other.ModuleData),
      ReleaseDistance(other.ReleaseDistance), requestedChunkSize(other.requestedChunkSize)
{
}

MapBehaviour::~MapBehaviour()
{
    // A worker must not outlive the map or the lock; its owner normally stops it through
    // OnDisable or OnDestroy before this point.
    retireWorker();
}

void MapBehaviour::DeclareFields(FieldList<MapBehaviour>& fields)
{
    fields.Add("MapHeight", &MapBehaviour::MapHeight)
        .Add("BoundaryConstraints", &MapBehaviour::BoundaryConstraints)
        .Add("ApplyBoundaryConstraints", &MapBehaviour::ApplyBoundaryConstraints)
        .Add("ModuleData", &MapBehaviour::ModuleData)
        .Add("ReleaseDistance", &MapBehaviour::ReleaseDistance);
}

void MapBehaviour::SetChunkSize(int chunkSize)
{
    if (chunkSize < 1)
    {
        Log::Error("MapBehaviour.SetChunkSize: the chunk size must be at least 1, not " +
                       std::to_string(chunkSize),
                   Object());
        return;
    }
    requestedChunkSize = chunkSize;
}

void MapBehaviour::RequireBlocksWithin(float distance)
{
    if (std::isfinite(distance))
        requiredReach = std::max(requiredReach, distance);
}

float MapBehaviour::EffectiveReleaseDistance() const
{
    if (!std::isfinite(ReleaseDistance) || ReleaseDistance <= 0.0f)
        return 0.0f;
    const float edge = static_cast<float>(chunks.ChunkSize()) * AbstractMap::BLOCK_SIZE;
    // The farthest required block lies a chunk's half diagonal beyond its chunk's centre.
    float rebuild = requiredReach + chunks.HalfDiagonal() + REBUILD_LEAD * edge;
    return std::max(ReleaseDistance, rebuild + RELEASE_HYSTERESIS * edge);
}

float MapBehaviour::RebuildDistance() const
{
    float release = EffectiveReleaseDistance();
    if (release <= 0.0f)
        return 0.0f;
    return release - RELEASE_HYSTERESIS * static_cast<float>(chunks.ChunkSize()) * AbstractMap::BLOCK_SIZE;
}

std::vector<SceneObject*> MapBehaviour::Blocks() const
{
    std::vector<SceneObject*> blocks;
    if (SceneObject* object = Object())
        for (const auto& chunk : object->GetChildren())
        {
            if (chunk->IsDestroyPending() || chunk->IsDestroyed())
                continue;
            for (const auto& block : chunk->GetChildren())
                if (!block->IsDestroyPending() && !block->IsDestroyed())
                    blocks.push_back(block.get());
        }
    return blocks;
}

void MapBehaviour::retireWorker()
{
    if (!handOff.Attached())
        return;
    // The map is about to go: the chunk in progress need not finish.
    if (Map)
        Map->RequestStop();
    handOff.RequestStop();
    handOff.AwaitDetached();
}

bool MapBehaviour::Initialize()
{
    if (building)
    {
        Log::Error("MapBehaviour.Initialize: refused inside the building step", Object());
        return false;
    }
    retireWorker();
    // A failed initialisation is reported here, once; later calls find no map silently.
    reportedNotReady = true;
    std::string place = "MapBehaviour.Initialize: ";
    try
    {
        catalogue = CatalogueLibrary::Get(ModuleData);
    }
    catch (const std::exception& error)
    {
        Log::Error(place + "cannot load the catalogue '" + ModuleData + "': " + error.what(), Object());
        Clear();
        return false;
    }
    Clear();
    if (MapHeight < 1)
    {
        Log::Error(place + "MapHeight must be at least 1, not " + std::to_string(MapHeight), Object());
        return false;
    }
    // The map's random choices come from the engine's generator, so a run with a fixed seed
    // builds the same city.
    uint64_t seed = (static_cast<uint64_t>(Random::Range(0, 1 << 30)) << 32) ^
                    static_cast<uint64_t>(Random::Range(0, 1 << 30));
    std::unique_ptr<InfiniteMap> map;
    try
    {
        map = std::make_unique<InfiniteMap>(MapHeight, seed);
    }
    catch (const std::exception& error)
    {
        Log::Error(place + "cannot create the map: " + error.what(), Object());
        return false;
    }
    if (ApplyBoundaryConstraints && !BoundaryConstraints.empty())
    {
        for (const BoundaryConstraint& c : BoundaryConstraints)
        {
            int direction = static_cast<int>(c.Direction), mode = static_cast<int>(c.Mode);
            if (direction < 0 || direction > 2 || mode < 0 || mode > 1)
            {
                Log::Error(place + "the boundary constraint " + describe(c) +
                               " has a Direction outside 0..2 or a Mode outside 0..1",
                           Object());
                return false;
            }
        }
        try
        {
            map->ApplyBoundaryConstraints(BoundaryConstraints);
        }
        catch (const std::exception& error)
        {
            // A map whose default column is only partly constrained would build a city that
            // breaks the constraints; no map at all is the honest state.
            std::string list;
            for (const BoundaryConstraint& c : BoundaryConstraints)
                list += (list.empty() ? "" : ", ") + describe(c);
            Log::Error(place + "the boundary constraints " + list + " cannot be applied: " + error.what(),
                       Object());
            return false;
        }
    }
    Map = std::move(map);
    mapSeed = seed;
    chunks.Reset(requestedChunkSize);
    plannedFocus.reset();
    handOff.Reset();
    pendingReleases.clear();
    pendingReleaseSet.clear();
    chunkBuiltMarks.clear();
    chunksBuilt = 0;
    compactedBlocks = 0;
    releasedChunks = 0;
    rebuiltChunks = 0;
    builtCount = 0;
    dequeuedCount = 0;
    lastQueueLength = 0;
    lastBudget = 0;
    arrivalRate = 0.0;
    objectShare = INITIAL_OBJECT_SHARE;
    reportedNotReady = false;
    registry = nullptr;
    registryOwner = {};
    for (const auto& component : Object()->GetAllComponents())
        if (auto* found = dynamic_cast<SlotRegistry*>(component.get()))
        {
            registry = found;
            registryOwner = ComponentHandle<Component>(component.get());
            break;
        }
    if (registry)
        registry->Initialize(*this);
    return true;
}

void MapBehaviour::Clear()
{
    if (building)
    {
        Log::Error("MapBehaviour.Clear: refused inside the building step", Object());
        return;
    }
    retireWorker();
    if (SceneObject* object = Object())
    {
        // Collect first: destroying a child changes the list being walked.
        std::vector<SceneObject*> children;
        for (const auto& child : object->GetChildren())
            children.push_back(child.get());
        for (SceneObject* child : children)
            child->DestroyImmediate();
    }
    registeredSlots.clear();
    blockTemplates.clear();
    chunks.Reset(requestedChunkSize);
    plannedFocus.reset();
    pendingReleases.clear();
    pendingReleaseSet.clear();
    Map.reset();
    mapSeed = 0;
}

SlotRegistry* MapBehaviour::Registry() const
{
    return registryOwner ? registry : nullptr;
}

bool MapBehaviour::checkReady(const char* operation)
{
    if (Map)
        return true;
    if (!reportedNotReady)
        Log::Error(std::string("MapBehaviour.") + operation +
                       ": the map is not initialised (Initialize has not run or failed); nothing is built",
                   Object());
    reportedNotReady = true;
    return false;
}

void MapBehaviour::Update()
{
    if (!Map)
        return;
    // Lockstep runs: the search handed over at the end of the last frame is done first.
    handOff.AwaitSearch();
    {
        std::unique_lock lock(mapLock, std::try_to_lock);
        handOff.NoteBuildingStep(!lock.owns_lock());
        if (!lock.owns_lock())
            return;
        buildQueued(true);
    }
    // A stop asked inside the step (game code disabling the generator) could not wait for the
    // worker, which may have been waiting for the lock the step held: it waits here.
    if (handOff.StopRequested())
        handOff.AwaitDetached();
}

void MapBehaviour::BuildAllSlots()
{
    if (!checkReady("BuildAllSlots"))
        return;
    {
        std::lock_guard lock(mapLock);
        buildQueued(false);
    }
    if (handOff.StopRequested())
        handOff.AwaitDetached();
}

int MapBehaviour::BuildBudget(float frameSeconds, size_t backlog, int catchUpFrames, double expectedObjects)
{
    double frames =
        std::isfinite(frameSeconds) ? static_cast<double>(frameSeconds) / BUDGET_FRAME_SECONDS : 1.0;
    double budget = std::round(BUILD_BUDGET * std::clamp(frames, 1.0, 1e6));
    double catchUp = std::ceil(static_cast<double>(backlog) / std::max(1, catchUpFrames));
    double pace = std::isfinite(expectedObjects)
                      ? std::ceil(std::max(0.0, expectedObjects) * (1.0 + PACE_MARGIN))
                      : 0.0;
    return static_cast<int>(std::min(std::max({budget, catchUp, pace}), budget * MAX_BUDGET_FACTOR));
}

double MapBehaviour::expectedObjects(float frameSeconds, size_t queuedSlots)
{
    // What joined the queue since the last step, as a rate smoothed over PACE_SECONDS, turned
    // into objects by the share of queued slots that build one.
    double arrived = static_cast<double>(queuedSlots) - static_cast<double>(lastQueueLength);
    double seconds = std::isfinite(frameSeconds) && frameSeconds > 0.0f ? static_cast<double>(frameSeconds)
                                                                        : BUDGET_FRAME_SECONDS;
    arrivalRate += (std::max(0.0, arrived) / seconds - arrivalRate) * std::min(1.0, seconds / PACE_SECONDS);
    return arrivalRate * seconds * objectShare;
}

void MapBehaviour::countBuiltChunks()
{
    std::vector<MapHandOff::FinishedChunk>& finished = handOff.Finished();
    // The queue held QueuedSlots slots at the end of the chunk, and none of them had been taken
    // since the step before: they are out once dequeuedCount has passed this mark.
    for (const MapHandOff::FinishedChunk& chunk : finished)
        chunkBuiltMarks.push_back(dequeuedCount + static_cast<long>(chunk.QueuedSlots));
    finished.clear();
    while (!chunkBuiltMarks.empty() && chunkBuiltMarks.front() <= dequeuedCount)
    {
        chunkBuiltMarks.pop_front();
        chunksBuilt++;
    }
}

void MapBehaviour::buildQueued(bool budgeted)
{
    struct BuildingFlag
    {
        bool& Flag;
        explicit BuildingFlag(bool& flag) : Flag(flag) { Flag = true; }
        ~BuildingFlag() { Flag = false; }
    } flag(building);
    // Finished chunks noted before this step take the dequeued count of before it as their base.
    countBuiltChunks();
    focus.reset();
    if (SceneObject* object = focusObject.Get())
        focus = object->WorldPosition();
    SlotQueue& queue = Map->BuildQueue();
    int budget = std::numeric_limits<int>::max();
    const bool paced = budgeted && PacedBuilding;
    const long builtBefore = builtCount, dequeuedBefore = dequeuedCount;
    if (budgeted)
    {
        planReleases();
        const float frame = Time::DeltaTime();
        if (paced)
        {
            // Building follows the rate at which slots arrive, and a release is paid for out of
            // the same budget, so that a frame neither builds a backlog in bulk nor adds a
            // release on top of a full share of objects.
            budget = BuildBudget(frame, queue.size() + RELEASE_COST * pendingReleases.size(),
                                 PACED_CATCH_UP_FRAMES, expectedObjects(frame, queue.size()));
            releaseQueued(releasesDue(RELEASE_CATCH_UP_FRAMES), &budget);
        }
        else
        {
            releaseQueued(releasesDue(CATCH_UP_FRAMES), nullptr);
            budget = BuildBudget(frame, queue.size());
        }
        lastBudget = budget;
    }
    const float release = budgeted ? EffectiveReleaseDistance() : 0.0f;
    const bool focused = release > 0.0f && focus.has_value();
    const Vec3 origin = Object()->WorldPosition();
    while (!queue.empty() && (paced || budget >= 1))
    {
        Slot* slot = queue.front();
        // A chunk first reported when the focus is already far away is released before it
        // is built, and one waiting to be released goes now rather than grow: either is built
        // when the focus comes back.
        Vec3i address = chunks.AddressOf(slot->Position);
        if (focused && !chunks.IsReleased(address) &&
            (!chunks.Find(address) || pendingReleaseSet.contains(address)) &&
            chunks.Distance(*focus, origin, address) > release)
        {
            releaseChunk(address);
            if (paced)
                budget -= RELEASE_COST;
        }
        // Paced, the slots that build nothing are taken at no cost also once the budget is
        // spent (what releases paid for included).
        if (budget < 1 && buildsObject(*slot))
            break;
        bool built = BuildSlot(*slot);
        queue.pop_front();
        dequeuedCount++;
        if (built)
            budget--;
    }
    // The share of queued slots that build an object, smoothed: it turns the rate of slots
    // into objects to expect.
    if (paced && dequeuedCount - dequeuedBefore >= MIN_SHARE_SAMPLE)
        objectShare += (static_cast<double>(builtCount - builtBefore) /
                            static_cast<double>(dequeuedCount - dequeuedBefore) -
                        objectShare) *
                       SHARE_WEIGHT;
    // Rebuilds take what is left, and while the budget went to releases still the frame's
    // least budget less what the queue built, as unpaced: released chunks are built again at
    // the pace the range culling brings them back.
    if (paced)
        budget =
            std::max(budget, BuildBudget(Time::DeltaTime(), 0) - static_cast<int>(builtCount - builtBefore));
    rebuildQueued(budget);
    lastQueueLength = queue.size();
    countBuiltChunks();
    if (SlotRegistry* r = Registry())
        r->ClearOutdatedSlots();
    if (budgeted)
        compactFarSlots();
}

bool MapBehaviour::BuildSlot(Slot& slot)
{
    if (!checkReady("BuildSlot"))
        return false;
    SlotRegistry* r = Registry();
    // The registry is told even when game code destroyed the old object already: it may still
    // hold the slot's renderers and room.
    if (registeredSlots.erase(&slot) > 0 && r)
        r->RemoveSlot(slot);
    {
        if (SceneObject* old = slot.Instance.Get())
            old->Destroy();
        slot.Instance = {};
    }
    if (!slot.Collapsed())
        return false;
    if (!buildsObject(slot))
        return false;
    const Module& module = *slot.Module;
    Vec3i address = chunks.AddressOf(slot.Position);
    SceneObject* copy =
        SceneObject::Instantiate(blockTemplate(*module.Template), GetWorldspacePosition(slot.Position),
                                 Quat::Euler(0.0f, 90.0f * static_cast<float>(module.Rotation), 0.0f),
                                 &chunks.Provide(address, *Object()));
    if (!copy)
        return false;
    copy->Name = module.Template->Name + " " + slot.Position.ToString();
    if (BlockPalette::Paints(*module.Prototype))
        paint(*copy, PaletteMaterials::For(BlockPalette::IndexAt(slot.Position, mapSeed)));
    slot.Instance = ObjectHandle(copy);
    builtCount++;
    if (r)
    {
        r->AddSlot(slot);
        registeredSlots.insert(&slot);
    }
    return true;
}

bool MapBehaviour::buildsObject(const Slot& slot) const
{
    if (!slot.Collapsed())
        return false;
    const Module& module = *slot.Module;
    if (!module.Prototype || !module.Prototype->Spawn || !module.Template)
        return false;
    // A released chunk is built again as a whole, from its slots as they are then.
    return !chunks.IsReleased(chunks.AddressOf(slot.Position));
}

const SceneObject& MapBehaviour::blockTemplate(const SceneObject& prototype)
{
    // A built block needs no prototype (the catalogue's description of the module): copying one
    // and removing it again for every block cost a third of the copy.
    auto [found, added] = blockTemplates.try_emplace(&prototype);
    if (added)
    {
        found->second = prototype.Clone();
        if (auto* description = found->second->GetComponent<ModulePrototype>())
            found->second->RemoveComponent(description);
    }
    return *found->second;
}

void MapBehaviour::planReleases()
{
    const float release = EffectiveReleaseDistance();
    if (release <= 0.0f || !focus)
        return;
    // Decided again only when the focus enters another chunk (or the distance changed): a
    // frame of flight costs nothing here.
    Vec3i focusChunk = chunks.AddressOf(GetMapPosition(*focus));
    if (plannedFocus == focusChunk && plannedDistance == release)
        return;
    plannedFocus = focusChunk;
    plannedDistance = release;
    chunks.Plan(*focus, Object()->WorldPosition(), release, RebuildDistance(), toRelease);
    for (Vec3i address : toRelease)
        if (pendingReleaseSet.insert(address).second)
            pendingReleases.push_back(address);
}

int MapBehaviour::releasesDue(size_t catchUpFrames) const
{
    // One release a frame, more only when the list is long: a release is the dearest thing the
    // step does, and none is urgent.
    return std::max<int>(RELEASES_PER_FRAME,
                         static_cast<int>((pendingReleases.size() + catchUpFrames - 1) / catchUpFrames));
}

void MapBehaviour::releaseQueued(int count, int* budget)
{
    const float release = EffectiveReleaseDistance();
    const Vec3 origin = Object()->WorldPosition();
    while (count > 0 && !pendingReleases.empty())
    {
        Vec3i address = pendingReleases.front();
        pendingReleases.pop_front();
        pendingReleaseSet.erase(address);
        // The focus may have come back meanwhile; a chunk released already has nothing left.
        if (release <= 0.0f || !focus || chunks.IsReleased(address) ||
            chunks.Distance(*focus, origin, address) <= release)
            continue;
        releaseChunk(address);
        count--;
        if (budget)
            *budget -= RELEASE_COST;
    }
}

void MapBehaviour::releaseChunk(Vec3i address)
{
    // Every slot's registration goes before its object, all of the chunk's at once: the registry
    // may still switch the renderers and rooms it holds. Slots the solver has not reached are not
    // looked up, so no slot is made here.
    SlotRegistry* r = Registry();
    const int columnSlots = chunks.ChunkSize() * chunks.ChunkSize() * Map->Height;
    leaving.clear();
    for (int i = 0; i < columnSlots; i++)
    {
        Vec3i position = chunks.SlotPosition(address, i, Map->Height);
        if (!Map->IsSlotInitialized(position))
            continue;
        Slot& slot = *Map->GetSlot(position);
        if (registeredSlots.erase(&slot) > 0)
            leaving.push_back(&slot);
    }
    if (r && !leaving.empty())
        r->RemoveSlots(leaving);
    for (int i = 0; i < columnSlots; i++)
    {
        Vec3i position = chunks.SlotPosition(address, i, Map->Height);
        if (!Map->IsSlotInitialized(position))
            continue;
        Slot& slot = *Map->GetSlot(position);
        // Blocks are children of the chunk's object, which goes in one piece below; one that game
        // code moved elsewhere goes on its own.
        if (SceneObject* instance = slot.Instance.Get())
            if (instance->GetParent() != chunks.Find(address))
                instance->Destroy();
        slot.Instance = {};
    }
    chunks.Release(address);
    releasedChunks++;
}

void MapBehaviour::compactFarSlots()
{
    const float release = EffectiveReleaseDistance();
    if (release <= 0.0f || !focus || !Map->BuildQueue().empty() || !pendingReleases.empty() ||
        chunks.RebuildCount() > 0)
        return;
    // Far beyond the release distance every chunk is released, so no slot there has an object
    // or a registration; the map checks the rest (history, queues) itself.
    const int distance =
        static_cast<int>(std::ceil(COMPACT_RELEASE_DISTANCES * release / AbstractMap::BLOCK_SIZE));
    compactedBlocks += static_cast<long>(Map->CompactFarBlocks(GetMapPosition(*focus), distance, 1));
}

void MapBehaviour::rebuildQueued(int budget)
{
    std::deque<BlockChunks::Rebuild>& rebuilds = chunks.Rebuilds();
    const int height = Map->Height;
    const int columnSlots = chunks.ChunkSize() * chunks.ChunkSize() * height;
    while (budget >= 1 && !rebuilds.empty())
    {
        BlockChunks::Rebuild& rebuild = rebuilds.front();
        while (budget >= 1 && rebuild.Next < columnSlots)
        {
            Vec3i position = chunks.SlotPosition(rebuild.Address, rebuild.Next++, height);
            if (!Map->IsSlotInitialized(position))
                continue;
            Slot& slot = *Map->GetSlot(position);
            // Built since the chunk came back (the solver redid it): that object is current.
            if (slot.Instance)
                continue;
            if (BuildSlot(slot))
                budget--;
        }
        if (rebuild.Next < columnSlots)
            break;
        rebuilds.pop_front();
        rebuiltChunks++;
    }
}

void MapBehaviour::OnDestroy()
{
    retireWorker();
}

Vec3 MapBehaviour::GetWorldspacePosition(Vec3 origin, Vec3i p)
{
    // In double, so the one rounding is to the float result.
    return Vec3(static_cast<float>(origin.x + 2.0 * p.x), static_cast<float>(origin.y + 1.0 + 2.0 * p.y),
                static_cast<float>(origin.z + 2.0 * p.z));
}

Vec3i MapBehaviour::GetMapPosition(Vec3 origin, Vec3 w)
{
    constexpr double size = AbstractMap::BLOCK_SIZE;
    return Vec3i(gridFloor((double(w.x) - origin.x) / size + 0.5), gridFloor((double(w.y) - origin.y) / size),
                 gridFloor((double(w.z) - origin.z) / size + 0.5));
}

Vec3 MapBehaviour::GetWorldspacePosition(Vec3i position) const
{
    return GetWorldspacePosition(Object() ? Object()->WorldPosition() : Vec3(), position);
}

Vec3i MapBehaviour::GetMapPosition(Vec3 worldSpacePosition) const
{
    return GetMapPosition(Object() ? Object()->WorldPosition() : Vec3(), worldSpacePosition);
}

#pragma once

#include "catalogue/BoundaryConstraint.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "solver/InfiniteMap.h"
#include "world/BlockChunks.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class ModuleData;
class Slot;
class SlotRegistry;

// Something that works on the map from another thread (the generator). The map component asks
// it to stop and waits for it before the map goes. Main thread only.
class MapWorker
{
public:
    virtual ~MapWorker() = default;
    // Ends the work and waits until the worker no longer touches the map; never called while
    // the map lock is held.
    virtual void StopWork() = 0;
    // Lockstep runs: waits until the work handed to the other thread at the end of the last
    // frame is done, so the building step always sees the same map state.
    virtual void AwaitHandOver() {}
    // Called at the end of each building step, under the map lock, with the number of slots taken
    // from the build queue since the map was made: what was queued before that stands built.
    virtual void OnSlotsBuilt(long dequeued) { (void)dequeued; }
    // The world position the city's blocks are kept around (the generator's target); false when
    // there is none, and then no block is released.
    virtual bool FocusPosition(Vec3& position) const
    {
        (void)position;
        return false;
    }
};

// The scene component that owns the generated city: the catalogue, an endless map, its boundary
// constraints, the map lock, and the scene objects built for collapsed slots, grouped by chunk
// (one object per chunk under its own object, see BlockChunks). Converts between grid positions
// and world positions. With a ReleaseDistance the blocks of chunks far from the worker's focus
// are released and built again from their slots when the focus comes back, so the scene holds
// the city near the player only. Main thread only, except where a member says otherwise.
class MapBehaviour : public ComponentOf<MapBehaviour>
{
public:
    // The most objects the building step creates in one frame.
    static constexpr int BUILD_BUDGET = 50;
    // Grid coordinates are clamped to +-GRID_LIMIT, so that a neighbour of any position is still
    // an int and a huge or non-finite world position looks up a far cell instead of overflowing.
    static constexpr int GRID_LIMIT = 1 << 30;

    MapBehaviour() = default;
    // A copy of the configuration; the copy has no map.
    MapBehaviour(const MapBehaviour& other);
    ~MapBehaviour() override;

    // The map; null before Initialize, after Clear and after a failed Initialize.
    std::unique_ptr<InfiniteMap> Map;
    // Number of layers of the map (>= 1).
    int MapHeight = 6;
    // Constraints applied to the map's default column.
    std::vector<BoundaryConstraint> BoundaryConstraints;
    // Whether BoundaryConstraints are applied.
    bool ApplyBoundaryConstraints = true;
    // The catalogue file, relative to the assets folder (CatalogueLibrary::AssetsRoot).
    std::string ModuleData = "catalogue.json";
    // Horizontal distance in world units from the worker's focus (the player) to a chunk's centre
    // beyond which the chunk's block objects are released; 0 keeps every block. A released chunk
    // is built again, block for block, once its centre is within RebuildDistance(). Raised to
    // what RequireBlocksWithin asks for (see EffectiveReleaseDistance).
    float ReleaseDistance = 0.0f;

    // Chunks (for grouping and releasing blocks) of chunkSize x height x chunkSize slots from the
    // next Initialize on; the generator gives its own. Values below 1 are refused (error logged).
    void SetChunkSize(int chunkSize);
    // The chunk edge in slots in use.
    int ChunkSize() const { return chunks.ChunkSize(); }
    // Asks that no block within this horizontal distance of the focus is ever released (the
    // range culling gives the farthest distance at which it may still show a block). The largest
    // request counts.
    void RequireBlocksWithin(float distance);
    // The release distance in use: 0 when ReleaseDistance is 0 (nothing is released), else
    // ReleaseDistance, raised where needed so that RebuildDistance() leaves every required block
    // REBUILD_LEAD chunk edges of travel to be built again before it may be shown.
    float EffectiveReleaseDistance() const;
    // A released chunk whose centre comes within this distance is queued to be built again:
    // RELEASE_HYSTERESIS chunk edges inside the release distance, so that a target moving to and
    // fro across one border does not release and rebuild the same chunk over and over.
    float RebuildDistance() const;
    // Chunk edges between the rebuild distance and the farthest required block.
    static constexpr float REBUILD_LEAD = 2.0f;
    // Chunk edges between the rebuild distance and the release distance.
    static constexpr float RELEASE_HYSTERESIS = 2.0f;
    // Whether the chunk (x, 0, z) is released: it has no objects and its slots are built again
    // only with the chunk.
    bool IsChunkReleased(Vec3i address) const { return chunks.IsReleased(address); }
    // The object holding the chunk's blocks, or null.
    SceneObject* ChunkObject(Vec3i address) const { return chunks.Find(address); }
    // The chunk address of a slot position.
    Vec3i ChunkAddress(Vec3i position) const { return chunks.AddressOf(position); }
    // Every block object built and not about to be destroyed, chunk by chunk in the order the
    // chunks were made, each chunk's blocks in the order they were built.
    std::vector<SceneObject*> Blocks() const;

    // Loads and makes current the catalogue, destroys earlier children, creates the map and
    // applies the constraints, then initialises the slot registry on this object when there is
    // one. Returns false, with one error logged naming the object, when the catalogue cannot be
    // loaded, the map cannot be made or a constraint fails; the map is then null. A running map
    // worker is stopped first.
    bool Initialize();
    // Stops any map worker, destroys every child of this object at once and drops the map.
    // Refused (error logged) inside the building step.
    void Clear();
    // Whether the map exists and its initialisation completed.
    bool Initialized() const { return Map != nullptr; }
    // The map, or null.
    InfiniteMap* GetMap() const { return Map.get(); }
    // Number of layers of the map, or MapHeight before Initialize.
    int Height() const { return Map ? Map->Height : MapHeight; }
    // The seed the map was made from (its random choices and the buildings' palettes); 0 when
    // there is no map.
    uint64_t Seed() const { return mapSeed; }

    // The per-frame building step: takes the map lock without waiting (skips the frame when the
    // generator holds it), builds queued slots oldest first until BUILD_BUDGET objects were
    // created (slots that create nothing are removed at no cost), then lets the registry
    // re-register slots of dissolved rooms. Does nothing before Initialize.
    void Update() override;
    // Builds or rebuilds the object of one slot: removes any earlier object (and its
    // registration), then, when the slot is collapsed, its module spawns and its chunk is not
    // released, creates a copy of the module's template named "Name (x, y, z)" under its chunk's
    // object at the slot's position, turned by the module's rotation, and registers it. A room or roof is
    // painted in the palette of its district (BlockPalette, with the map's seed): its renderers that draw
    // with the catalogue's block material take the palette's shared material instead, so blocks of one
    // palette still batch by mesh. Returns whether an object was created.
    // The caller holds the map lock. Before Initialize nothing is built (one error logged).
    bool BuildSlot(Slot& slot);
    // Builds every queued slot, and every released chunk queued to be built again, without a
    // budget; takes the map lock, waiting for it. Before Initialize nothing is built (one error
    // logged).
    void BuildAllSlots();

    // World position of the centre of cell p: origin + (2 p.x, 2 p.y + 1, 2 p.z), the origin being
    // this object's world position. Exact while the result stays within +-2^24.
    Vec3 GetWorldspacePosition(Vec3i position) const;
    // The cell holding world position w (a point on a boundary belongs to the cell on the positive
    // side). GetMapPosition(GetWorldspacePosition(p)) == p wherever the world position is exact.
    // Non-finite coordinates give 0, huge ones are clamped to +-GRID_LIMIT.
    Vec3i GetMapPosition(Vec3 worldSpacePosition) const;
    // As above for an explicit origin (any thread).
    static Vec3 GetWorldspacePosition(Vec3 origin, Vec3i position);
    static Vec3i GetMapPosition(Vec3 origin, Vec3 worldSpacePosition);

    // The lock that guards the map (slots, range limit, history, build queue). The generator holds
    // it per chunk; the main thread while building. Any thread.
    std::mutex& MapLock() { return mapLock; }
    // The slot registry on this object found by Initialize, or null.
    SlotRegistry* Registry() const;
    // The worker (a component, usually on this object) to stop before the map goes; null for
    // none. Main thread.
    void SetWorker(Component* owner, MapWorker* worker);

    // Whether the building step (or BuildAllSlots) is running and holds the map lock.
    bool IsBuilding() const { return building; }
    // Stops the worker right after the current building step (a worker cannot be waited for
    // while the step holds the lock it may be waiting for).
    void StopWorkerAfterStep() { stopAfterStep = true; }

    // Number of objects built since Initialize (statistics).
    long BuiltCount() const { return builtCount; }
    // Number of slots taken from the build queue since Initialize; under the map lock (statistics).
    long DequeuedCount() const { return dequeuedCount; }
    // Number of slots waiting to be built as seen by the last building step (statistics).
    size_t LastQueueLength() const { return lastQueueLength; }
    // Number of chunk releases and of chunks fully built again since Initialize (statistics).
    long ReleasedChunks() const { return releasedChunks; }
    long RebuiltChunks() const { return rebuiltChunks; }
    // Number of chunks released at the moment, and waiting to be rebuilt (statistics).
    size_t ChunksReleasedNow() const { return chunks.ReleasedCount(); }
    size_t ChunksAwaitingRebuild() const { return chunks.RebuildCount(); }

    void OnDestroy() override;
    static void DeclareFields(FieldList<MapBehaviour>& fields);

private:
    bool checkReady(const char* operation);
    void stopWorker();
    void buildQueued(bool budgeted);
    void afterStep();
    // Releases and queues rebuilds when the focus entered another chunk or the distance changed.
    void planReleases();
    void releaseChunk(Vec3i address);
    // Builds queued rebuilds until budget objects were made.
    void rebuildQueued(int budget);

    std::mutex mapLock;
    std::shared_ptr<::ModuleData> catalogue;
    ComponentHandle<Component> registryOwner;
    SlotRegistry* registry = nullptr;
    ComponentHandle<Component> workerOwner;
    MapWorker* worker = nullptr;
    // Slots whose object the registry knows, so that it hears of every removal, also of an
    // object game code destroyed.
    std::unordered_set<const Slot*> registeredSlots;
    BlockChunks chunks;
    int requestedChunkSize = 4;
    float requiredReach = 0.0f;
    // The focus chunk and release distance of the last plan.
    std::optional<Vec3i> plannedFocus;
    float plannedDistance = 0.0f;
    std::vector<Vec3i> toRelease;
    long releasedChunks = 0;
    long rebuiltChunks = 0;
    uint64_t mapSeed = 0;
    bool building = false;
    bool stopAfterStep = false;
    bool reportedNotReady = false;
    long builtCount = 0;
    long dequeuedCount = 0;
    size_t lastQueueLength = 0;
};

#pragma once

#include "catalogue/BoundaryConstraint.h"
#include "engine/core/LockOrder.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "solver/InfiniteMap.h"
#include "world/BlockChunks.h"
#include "world/MapHandOff.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ModuleData;
class Slot;
class SlotRegistry;

// The scene component that owns the generated city: the catalogue, an endless map, its boundary
// constraints, the map lock, and the scene objects built for collapsed slots, grouped by chunk
// (one object per chunk under its own object, see BlockChunks). Converts between grid positions
// and world positions. With a ReleaseDistance the blocks of chunks far from the focus (the
// player, set by the generator) are released, a few chunks a frame, and built again from their
// slots when the focus comes back, so the scene holds the city near the player only; the map's
// slots far beyond are kept in compact form (InfiniteMap::CompactFarBlocks). A worker thread
// (the generator) meets the main thread only at the map lock and the hand-off (MapHandOff): the
// map component never calls the worker. Main thread only, except where a member says otherwise.
class MapBehaviour : public ComponentOf<MapBehaviour>
{
public:
    // The objects the building step creates at least in a frame of BUDGET_FRAME_SECONDS or less;
    // a longer frame builds in proportion to its length, and a backlog raises the budget so that
    // it is worked off within about CATCH_UP_FRAMES frames (see BuildBudget). A chunk's blocks are
    // so spread over a few frames instead of coming in one, and a fast flight or slow frames
    // never leave the building behind the generator.
    static constexpr int BUILD_BUDGET = 16;
    static constexpr float BUDGET_FRAME_SECONDS = 1.0f / 60.0f;
    // A backlog raises the budget to at most this many times the frame's share (a large one, as
    // at start-up, is so spread over frames too): still ahead of a flight at four times the top
    // speed at 60 frames a second, which brings about 56 objects a frame.
    static constexpr int MAX_BUDGET_FACTOR = 16;
    static constexpr int CATCH_UP_FRAMES = 4;
    // Chunks released per frame at least; a longer list of releases is worked off within about
    // CATCH_UP_FRAMES frames (RELEASE_CATCH_UP_FRAMES when paced).
    static constexpr int RELEASES_PER_FRAME = 1;
    // Paced building (PacedBuilding): the budget also covers the objects expected to arrive in
    // the frame (the smoothed rate at which slots join the queue, over PACE_SECONDS, times the
    // smoothed share of them that build an object) with PACE_MARGIN to spare, so the building
    // keeps pace without a backlog and works one off within PACED_CATCH_UP_FRAMES frames. A
    // release costs RELEASE_COST objects of the frame's budget (it takes about as long as
    // building that many), and releases waiting count as that much backlog.
    static constexpr int PACED_CATCH_UP_FRAMES = 8;
    static constexpr size_t RELEASE_CATCH_UP_FRAMES = 8;
    static constexpr int RELEASE_COST = 12;
    static constexpr double PACE_MARGIN = 0.5;
    static constexpr double PACE_SECONDS = 0.25;
    // The share of queued slots that build an object, before any was seen, and how much of the
    // difference a step of at least MIN_SHARE_SAMPLE slots moves it by.
    static constexpr double INITIAL_OBJECT_SHARE = 0.5;
    static constexpr double SHARE_WEIGHT = 0.1;
    static constexpr long MIN_SHARE_SAMPLE = 8;
    // Slots of the map farther than this many release distances from the focus go into compact
    // form, one block of slots per frame at most (only with a ReleaseDistance).
    static constexpr float COMPACT_RELEASE_DISTANCES = 2.0f;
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
    // Whether the building step paces itself by the arrivals and pays for releases out of its
    // budget of objects (true, free-running play: no frame builds a backlog in bulk or adds
    // releases on top of a full share), or follows the plain rule of BuildBudget and releases
    // beside it (lockstep runs, where one chunk arrives per frame: recordings repeat from build
    // to build). Main thread.
    bool PacedBuilding = true;
    // Horizontal distance in world units from the focus (the player) to a chunk's centre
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
    // The object the city's blocks are kept around (the generator's target), read at every
    // building step; without one (or once it is gone) no block is released. Main thread.
    void SetFocus(SceneObject* object) { focusObject = ObjectHandle(object); }
    // Number of layers of the map, or MapHeight before Initialize.
    int Height() const { return Map ? Map->Height : MapHeight; }
    // The seed the map was made from (its random choices and the buildings' palettes); 0 when
    // there is no map.
    uint64_t Seed() const { return mapSeed; }

    // The per-frame building step: takes the map lock without waiting (skips the frame when the
    // generator holds it, and tells the hand-off so), releases a few far chunks, builds queued
    // slots oldest first until the frame's budget of objects was created (slots that create
    // nothing are removed at no cost), builds released chunks that came near again, lets the
    // registry re-register slots of dissolved rooms, and with nothing left to do puts one far
    // block of slots into compact form. Does nothing before Initialize.
    void Update() override;
    // The objects a building step of a frame of frameSeconds may create with a backlog of
    // backlog slots (and releases at RELEASE_COST) and expectedObjects objects expected to
    // arrive: BUILD_BUDGET per BUDGET_FRAME_SECONDS of frame (at least BUILD_BUDGET), raised to
    // a catchUpFrames-th of the backlog and to the expected objects with PACE_MARGIN, but not
    // beyond MAX_BUDGET_FACTOR times the frame's share, so that the building keeps pace with the
    // generator at any speed and frame rate. Any thread.
    static int BuildBudget(float frameSeconds, size_t backlog, int catchUpFrames = CATCH_UP_FRAMES,
                           double expectedObjects = 0.0);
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

    // The lock that guards the map (slots, range limit, history, build queue) and the hand-off's
    // list of finished chunks. The generator holds it per chunk; the main thread while building.
    // Any thread.
    OrderedMutex& MapLock() { return mapLock; }
    // Where a worker thread and the main thread meet (see MapHandOff). Any thread.
    MapHandOff& HandOff() { return handOff; }
    // The slot registry on this object found by Initialize, or null.
    SlotRegistry* Registry() const;

    // Whether the building step (or BuildAllSlots) is running and holds the map lock.
    bool IsBuilding() const { return building; }
    // How many of the chunks the worker finished (in the order it finished them) stand built:
    // every slot queued up to the end of each was taken from the build queue. Main thread.
    long ChunksBuilt() const { return chunksBuilt; }

    // Number of objects built since Initialize (statistics).
    long BuiltCount() const { return builtCount; }
    // Number of slots taken from the build queue since Initialize; under the map lock (statistics).
    long DequeuedCount() const { return dequeuedCount; }
    // Number of slots waiting to be built as seen by the last building step (statistics).
    size_t LastQueueLength() const { return lastQueueLength; }
    // The budget of objects of the last budgeted building step, releases not yet paid
    // (statistics).
    int LastBudget() const { return lastBudget; }
    // Number of chunk releases and of chunks fully built again since Initialize (statistics).
    long ReleasedChunks() const { return releasedChunks; }
    long RebuiltChunks() const { return rebuiltChunks; }
    // Number of chunks released at the moment, waiting to be rebuilt and waiting to be released
    // (statistics).
    size_t ChunksReleasedNow() const { return chunks.ReleasedCount(); }
    size_t ChunksAwaitingRebuild() const { return chunks.RebuildCount(); }
    size_t ChunksAwaitingRelease() const { return pendingReleases.size(); }
    // Number of slot blocks put into compact form since Initialize (statistics).
    long CompactedBlocks() const { return compactedBlocks; }

    void OnDestroy() override;
    static void DeclareFields(FieldList<MapBehaviour>& fields);

private:
    bool checkReady(const char* operation);
    // Stops any worker and waits until it no longer touches the map (the map is about to go).
    void retireWorker();
    void buildQueued(bool budgeted);
    // Counts the chunks the worker finished that now stand built.
    void countBuiltChunks();
    // Queues releases and rebuilds when the focus entered another chunk or the distance changed.
    void planReleases();
    // How many releases the step owes with the list as it is: RELEASES_PER_FRAME, or a
    // catchUpFrames-th of the list.
    int releasesDue(size_t catchUpFrames) const;
    // Releases up to count of the queued chunks that are still far, each paid for with
    // RELEASE_COST out of budget when one is given.
    void releaseQueued(int count, int* budget);
    // Whether BuildSlot would make an object for the slot: it is collapsed, its module spawns
    // and has a template, and its chunk is not released.
    bool buildsObject(const Slot& slot) const;
    // The copy of a module's template that blocks are made from: the template without its
    // ModulePrototype, made on first use and kept until the map goes.
    const SceneObject& blockTemplate(const SceneObject& prototype);
    // Takes the queue's growth since the last step into the smoothed rate of arrivals; returns
    // the objects expected in a frame of frameSeconds.
    double expectedObjects(float frameSeconds, size_t queuedSlots);
    void releaseChunk(Vec3i address);
    // Builds queued rebuilds until budget objects were made.
    void rebuildQueued(int budget);
    // Puts one far block of slots into compact form when nothing waits to be built or released.
    void compactFarSlots();

    OrderedMutex mapLock{"map lock", 10};
    MapHandOff handOff;
    std::shared_ptr<::ModuleData> catalogue;
    ComponentHandle<Component> registryOwner;
    SlotRegistry* registry = nullptr;
    ObjectHandle focusObject;
    // The focus's world position at the start of the current building step.
    std::optional<Vec3> focus;
    // Slots whose object the registry knows, so that it hears of every removal, also of an
    // object game code destroyed.
    std::unordered_set<const Slot*> registeredSlots;
    std::unordered_map<const SceneObject*, std::shared_ptr<SceneObject>> blockTemplates;
    BlockChunks chunks;
    int requestedChunkSize = 4;
    float requiredReach = 0.0f;
    // The focus chunk and release distance of the last plan.
    std::optional<Vec3i> plannedFocus;
    float plannedDistance = 0.0f;
    std::vector<Vec3i> toRelease;
    // Far chunks waiting to be released, in the order planned, and the same as a set.
    std::deque<Vec3i> pendingReleases;
    std::unordered_set<Vec3i, Vec3iHash> pendingReleaseSet;
    // Reused by releaseChunk.
    std::vector<Slot*> leaving;
    // The worker's finished chunks with the number of slots taken from the queue by the time
    // each stands built, oldest first, and how many of the chunks noted so far stand built.
    std::deque<long> chunkBuiltMarks;
    long chunksBuilt = 0;
    long compactedBlocks = 0;
    long releasedChunks = 0;
    long rebuiltChunks = 0;
    uint64_t mapSeed = 0;
    bool building = false;
    bool reportedNotReady = false;
    long builtCount = 0;
    long dequeuedCount = 0;
    size_t lastQueueLength = 0;
    int lastBudget = 0;
    // Slots joining the build queue per second (smoothed) and the share of them that build an
    // object (smoothed).
    double arrivalRate = 0.0;
    double objectShare = INITIAL_OBJECT_SHARE;
};

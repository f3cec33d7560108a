#pragma once

#include "engine/core/LockOrder.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "world/AddressSet.h"
#include "world/MapBehaviour.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

class InfiniteMap;

// Grows the city around a moving target: on a generator thread it repeatedly generates the
// chunk (ChunkSize x height x ChunkSize slots) whose centre is nearest to the target within
// Range, then pauses; the map component on the same object builds what it collapsed. The pause
// is short while chunks in range are missing, so that the city keeps ahead of a fast player on a
// slow device, and 50 ms once none is; either way it lasts until the map component's building
// step got the map lock, if that step found it taken. In lockstep runs (fixed frame times) the
// thread does one search per frame, handed over at the end of the frame and collected before the
// next building step, so a seed and an input script give the same city every time. This
// component calls the map component; the map component never calls back: the two threads meet
// at the map lock and the map's hand-off (MapHandOff). Main thread only, except where a member
// says otherwise.
class GenerateMapNearPlayer : public ComponentOf<GenerateMapNearPlayer>
{
public:
    // The pause of the free-running thread after a search that found nothing to generate.
    static constexpr int PAUSE_MILLISECONDS = 50;
    // The pause after a chunk was generated (more may be missing), at least; longer when the
    // building step found the map lock taken, until that step has run (at most
    // PAUSE_MILLISECONDS).
    static constexpr int SHORT_PAUSE_MILLISECONDS = 4;
    // Largest accepted Range: a search visits about (2 Range / chunk edge)^2 chunk addresses.
    static constexpr float MAX_RANGE = 2000.0f;
    // Largest accepted ChunkSize.
    static constexpr int MAX_CHUNK_SIZE = 256;

    // What the generator is doing, for the overlay.
    enum class State
    {
        NotStarted, // start-up has not run
        Prepared,   // the map is ready, no thread (Prepare without Start)
        Running,    // the thread works or pauses
        Stopped,    // stopped by disabling or destroying the component
        Failed,     // start-up or a chunk failed; nothing more is generated
    };

    GenerateMapNearPlayer() = default;
    // A copy of the configuration, not started.
    GenerateMapNearPlayer(const GenerateMapNearPlayer& other);
    ~GenerateMapNearPlayer() override;

    // The object the city grows around.
    ObjectHandle Target;
    // Chunk edge in slots along x and z (1 .. MAX_CHUNK_SIZE).
    int ChunkSize = 4;
    // Search radius in world units from the target to chunk centres, measured horizontally
    // (finite, > 0, at most MAX_RANGE); chunks exactly Range away are not generated.
    float Range = 30.0f;

    // The first half of start-up: validates the settings and initialises the map component, with
    // no chunk and no thread. Returns false, with one error logged, on a bad setting or a failed
    // initialisation. Runs once; Start runs it too.
    bool Prepare();
    // Start-up: validates the settings, initialises the map component, generates the first chunk
    // and builds it, then starts the generator thread. A bad setting or a failed initialisation
    // is logged as one error naming the object; nothing is generated then.
    void Start() override;
    // Copies the target's and the map's world positions for the generator (free-running runs).
    void Update() override;
    // Lockstep runs: copies the positions and hands the next search to the generator thread.
    void LateUpdate() override;
    // Stops the generator thread (see Stop); enabling again restarts nothing. When the object
    // is being destroyed the chunk in progress is taken back instead (see Stop).
    void OnDisable() override;
    void OnDestroy() override;

    // Requests the generator thread to stop and waits until it ended: a chunk in progress is
    // finished first (and marked generated), a pause is cut short. Never waits while the map
    // lock is held by the building step: the map component waits right after that step. Safe to
    // call repeatedly.
    void Stop();
    // The quick stop, for a generator whose scene or object goes: the chunk in progress stops
    // before its next collapse and is taken back (it stays ungenerated), then as Stop.
    void StopNow();

    // One search for the nearest missing chunk and its generation when one is found; returns
    // whether a chunk was generated. Throws what the solver throws. The generator thread's step;
    // on the main thread only while no generator thread runs (start-up, tests, tools).
    bool Generate();
    // Generates one chunk under the map lock (waiting for it) and marks it generated once the
    // collapse returned. Throws CollapseStoppedException when stopped (the chunk is taken back)
    // and std::runtime_error naming the chunk when the solver fails. Same threads as Generate.
    void CreateChunk(Vec3i address);
    // The nearest chunk not in generated whose centre lies strictly within range of target
    // (horizontally, relative to mapOrigin); the first in scan order (x, then z, ascending) among
    // equally near ones. None when every chunk in range is generated or the target is not finite.
    static std::optional<Vec3i> FindNearestMissingChunk(Vec3 target, Vec3 mapOrigin, int chunkSize,
                                                        float range, const AddressSet& generated);

    // Free-running (false, the default) or lockstep (true) generation for components that start
    // from now on. Main thread, before scenes start.
    static void SetLockstep(bool value);
    static bool Lockstep();
    // Holds every generator thread (the app is in the background): no new chunk is started until
    // released; a chunk in progress finishes. Any thread.
    static void SetHeld(bool value);
    // Whether generator threads are held.
    static bool Held();

    // State, chunk count and the last failure; any thread.
    State GetState() const { return state.load(); }
    static const char* StateName(State state);
    long ChunksGenerated() const { return chunksGenerated.load(); }
    // The addresses generated so far; while the thread runs, a copy taken under a lock of its own.
    std::vector<Vec3i> GeneratedChunks() const;
    // The entries first .. last - 1 of GeneratedChunks() (fewer when the list is shorter); as
    // GeneratedChunks().
    std::vector<Vec3i> GeneratedChunks(size_t first, size_t last) const;
    // How many of GeneratedChunks() (the first ones) have every slot built (the map component
    // counts them). Main thread.
    long ChunksBuilt() const;
    // The chunk being generated at the moment (from taking the map lock to the end of its
    // collapse), if any; any thread.
    std::optional<Vec3i> ChunkInProgress() const;
    // Seconds each chunk took to generate, in order (statistics); any thread.
    std::vector<double> ChunkSeconds() const;
    // The map component found at start-up, or null.
    MapBehaviour* Map() const { return mapBehaviour.Get(); }

    static void DeclareFields(FieldList<GenerateMapNearPlayer>& fields);

private:
    void generatorThread();
    void stop(bool quick, bool mayDefer);
    bool validate();
    void copyPositions();

    ComponentHandle<MapBehaviour> mapBehaviour;
    InfiniteMap* map = nullptr;
    // The map component for the generator thread, which must not read the handle.
    MapBehaviour* threadMap = nullptr;
    MapHandOff* handOff = nullptr;
    // Guards targetPosition and mapPosition as one pair; never held with another lock.
    OrderedMutex positionLock{"position lock", 0, true};
    Vec3 targetPosition;
    Vec3 mapPosition;
    // The main thread during start-up, then the generator thread alone; the copy below serves
    // other readers.
    AddressSet generatedChunks;
    // Taken inside the map lock by the generator thread, alone by readers.
    mutable OrderedMutex chunkListLock{"generator chunk list lock", 20};
    std::vector<Vec3i> chunkList;
    std::vector<double> chunkSeconds;
    std::optional<Vec3i> inProgress;

    std::thread thread;
    bool lockstep = false;
    std::atomic<State> state{State::NotStarted};
    std::atomic<long> chunksGenerated{0};
    // Copies for the generator thread, fixed at start-up.
    int chunkSize = 4;
    float range = 30.0f;
    std::string objectPath;
};

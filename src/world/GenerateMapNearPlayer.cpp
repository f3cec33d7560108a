#include "world/GenerateMapNearPlayer.h"

#include "engine/core/Log.h"
#include "solver/CollapseStoppedException.h"
#include "solver/InfiniteMap.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace
{
bool lockstepRuns = false;
std::atomic<bool> heldRuns = false;

// Chunk addresses stay within this distance of the origin, so that address * ChunkSize and
// its neighbours are ints whatever the target does.
int addressLimit(int chunkSize)
{
    return MapBehaviour::GRID_LIMIT / chunkSize / 2;
}
} // namespace

GenerateMapNearPlayer::GenerateMapNearPlayer(const GenerateMapNearPlayer& other)
    : ComponentOf<GenerateMapNearPlayer>(other), Target(other.Target), ChunkSize(other.ChunkSize),
      Range(other.Range)
{
}

GenerateMapNearPlayer::~GenerateMapNearPlayer()
{
    // A joinable thread must not be destroyed, so no deferring here.
    stop(true, false);
}

void GenerateMapNearPlayer::DeclareFields(FieldList<GenerateMapNearPlayer>& fields)
{
    fields.Add("Target", &GenerateMapNearPlayer::Target)
        .Add("ChunkSize", &GenerateMapNearPlayer::ChunkSize)
        .Add("Range", &GenerateMapNearPlayer::Range);
}

void GenerateMapNearPlayer::SetLockstep(bool value)
{
    lockstepRuns = value;
}

bool GenerateMapNearPlayer::Lockstep()
{
    return lockstepRuns;
}

void GenerateMapNearPlayer::SetHeld(bool value)
{
    heldRuns = value;
}

bool GenerateMapNearPlayer::Held()
{
    return heldRuns;
}

const char* GenerateMapNearPlayer::StateName(State value)
{
    switch (value)
    {
    case State::NotStarted:
        return "not started";
    case State::Prepared:
        return "prepared";
    case State::Running:
        return "running";
    case State::Stopped:
        return "stopped";
    case State::Failed:
        return "failed";
    }
    return "?";
}

bool GenerateMapNearPlayer::validate()
{
    std::string problem;
    if (ChunkSize < 1 || ChunkSize > MAX_CHUNK_SIZE)
        problem =
            "ChunkSize must be 1 .. " + std::to_string(MAX_CHUNK_SIZE) + ", not " + std::to_string(ChunkSize);
    else if (!std::isfinite(Range) || Range <= 0.0f || Range > MAX_RANGE)
        problem = "Range must be a number above 0 and at most " +
                  std::to_string(static_cast<int>(MAX_RANGE)) + ", not " + std::to_string(Range);
    else if (!Object()->GetComponent<MapBehaviour>())
        problem = "the object has no MapBehaviour";
    if (problem.empty())
        return true;
    Log::Error("GenerateMapNearPlayer: " + problem + "; the city is not generated", Object());
    return false;
}

bool GenerateMapNearPlayer::Prepare()
{
    if (state.load() != State::NotStarted)
        return false;
    state = State::Failed;
    if (!validate())
        return false;
    chunkSize = ChunkSize;
    range = Range;
    objectPath = Object()->GetPath();
    generatedChunks.clear();
    MapBehaviour* behaviour = Object()->GetComponent<MapBehaviour>();
    mapBehaviour = ComponentHandle<MapBehaviour>(behaviour);
    // The blocks are grouped (and released) by the chunks they are generated in.
    behaviour->SetChunkSize(chunkSize);
    if (!behaviour->Initialize())
        return false;
    map = behaviour->GetMap();
    threadMap = behaviour;
    handOff = &behaviour->HandOff();
    // The city's blocks are kept around the target.
    behaviour->SetFocus(Target.Get());
    state = State::Prepared;
    return true;
}

void GenerateMapNearPlayer::Start()
{
    if (!Prepare())
        return;
    MapBehaviour* behaviour = threadMap;
    state = State::Failed;
    try
    {
        // No frame has copied positions yet: the first search measures from the map origin.
        Generate();
    }
    catch (const std::exception& error)
    {
        Log::Error("GenerateMapNearPlayer: the city is not generated: " + std::string(error.what()),
                   Object());
        return;
    }
    behaviour->BuildAllSlots();
    // Game code reacting to the first blocks may have disabled this component meanwhile.
    if (!IsLive())
    {
        state = State::Stopped;
        return;
    }
    lockstep = lockstepRuns;
    // A lockstep run delivers one search a frame and builds by the plain rule, so that what it
    // shows frame by frame repeats from build to build.
    behaviour->PacedBuilding = !lockstep;
    // Attached here, before the thread exists, so that a stop asked at once finds it.
    if (!handOff->Attach())
    {
        state = State::Stopped;
        return;
    }
    state = State::Running;
    thread = std::thread(&GenerateMapNearPlayer::generatorThread, this);
}

void GenerateMapNearPlayer::copyPositions()
{
    SceneObject* target = Target.Get();
    if (!target)
        return;
    // The scene is read before the lock is taken, which keeps the lock short. Both positions are
    // written together, so the thread never pairs a new target with an old map position. Without a
    // target the last pair stays in force.
    Vec3 t = target->WorldPosition();
    Vec3 m = Object()->WorldPosition();
    std::lock_guard lock(positionLock);
    targetPosition = t;
    mapPosition = m;
}

void GenerateMapNearPlayer::Update()
{
    if (!lockstep)
        copyPositions();
    // The target may have been changed by game code.
    if (MapBehaviour* behaviour = mapBehaviour.Get())
        behaviour->SetFocus(Target.Get());
}

void GenerateMapNearPlayer::LateUpdate()
{
    if (!lockstep || !thread.joinable() || !handOff)
        return;
    // The previous search is done by now (the building step waited for it), unless the map
    // component did not run this frame.
    handOff->AwaitSearch();
    copyPositions();
    handOff->GrantSearch();
}

void GenerateMapNearPlayer::OnDisable()
{
    // Leaving the scene or being destroyed needs no finished chunk: the map goes too.
    SceneObject* object = Object();
    if (IsDestroyed() || (object && (object->IsDestroyed() || object->IsDestroyPending())))
        StopNow();
    else
        Stop();
}

void GenerateMapNearPlayer::OnDestroy()
{
    StopNow();
}

void GenerateMapNearPlayer::Stop()
{
    stop(false, true);
}

void GenerateMapNearPlayer::StopNow()
{
    stop(true, true);
}

void GenerateMapNearPlayer::stop(bool quick, bool mayDefer)
{
    if (!thread.joinable())
        return;
    // The map component may have retired the worker already (its map went first).
    if (quick && map && handOff->Attached())
        map->RequestStop();
    handOff->RequestStop();
    MapBehaviour* behaviour = mapBehaviour.Get();
    if (mayDefer && behaviour && behaviour->IsBuilding())
        // The thread may be waiting for the lock the building step holds: the map component
        // waits for it right after the step; the thread is joined when this component goes.
        return;
    thread.join();
}

std::optional<Vec3i> GenerateMapNearPlayer::FindNearestMissingChunk(Vec3 target, Vec3 mapOrigin,
                                                                    int chunkSize, float range,
                                                                    const AddressSet& generated)
{
    float rx = target.x - mapOrigin.x;
    float rz = target.z - mapOrigin.z;
    if (chunkSize < 1 || !std::isfinite(rx) || !std::isfinite(rz) || !std::isfinite(range) || range <= 0.0f)
        return std::nullopt;
    const float cw = static_cast<float>(chunkSize) * AbstractMap::BLOCK_SIZE;
    const float half = AbstractMap::BLOCK_SIZE / 2.0f;
    const double limit = addressLimit(chunkSize);
    // The target's chunk; clamped so that a target far out still gives valid addresses.
    int tx = static_cast<int>(std::clamp(std::floor((static_cast<double>(rx) + half) / cw), -limit, limit));
    int tz = static_cast<int>(std::clamp(std::floor((static_cast<double>(rz) + half) / cw), -limit, limit));
    const float k = range / cw;
    float best = range;
    std::optional<Vec3i> chosen;
    for (int x = static_cast<int>(std::floor(static_cast<float>(tx) - k)); static_cast<float>(x) < tx + k;
         x++)
        for (int z = static_cast<int>(std::floor(static_cast<float>(tz) - k)); static_cast<float>(z) < tz + k;
             z++)
        {
            Vec3i address(x, 0, z);
            if (generated.contains(address))
                continue;
            float cx = cw * (static_cast<float>(x) + 0.5f) - half;
            float cz = cw * (static_cast<float>(z) + 0.5f) - half;
            float d = std::sqrt((cx - rx) * (cx - rx) + (cz - rz) * (cz - rz));
            if (d < best)
            {
                best = d;
                chosen = address;
            }
        }
    return chosen;
}

bool GenerateMapNearPlayer::Generate()
{
    Vec3 t, m;
    {
        // Held for the copy only, so the main thread never waits here for a whole chunk to
        // collapse.
        std::lock_guard lock(positionLock);
        t = targetPosition;
        m = mapPosition;
    }
    std::optional<Vec3i> chunk = FindNearestMissingChunk(t, m, chunkSize, range, generatedChunks);
    if (!chunk)
        return false;
    CreateChunk(*chunk);
    return true;
}

void GenerateMapNearPlayer::CreateChunk(Vec3i address)
{
    // The raw pointer, not the handle: the handle's state belongs to the main thread, and the map
    // component stops this thread before it goes.
    MapBehaviour* behaviour = threadMap;
    if (!map || !behaviour)
        throw std::logic_error("GenerateMapNearPlayer: no map to generate chunk " + address.ToString() +
                               " in");
    auto started = std::chrono::steady_clock::now();
    {
        std::lock_guard listLock(chunkListLock);
        inProgress = address;
    }
    struct EndOfChunk
    {
        GenerateMapNearPlayer& Owner;
        ~EndOfChunk()
        {
            std::lock_guard listLock(Owner.chunkListLock);
            Owner.inProgress.reset();
        }
    } end{*this};
    try
    {
        std::lock_guard lock(behaviour->MapLock());
        map->CollapseChunk(address, chunkSize);
        // Noted under the map lock, with the build queue as the chunk left it, so that the
        // building step knows exactly when the chunk stands built.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        generatedChunks.insert(address);
        behaviour->HandOff().ChunkFinished(address, map->BuildQueue().size());
        std::lock_guard listLock(chunkListLock);
        chunkList.push_back(address);
        chunkSeconds.push_back(seconds);
        chunksGenerated++;
    }
    catch (const CollapseStoppedException&)
    {
        throw;
    }
    catch (const std::exception& error)
    {
        throw std::runtime_error("chunk " + address.ToString() + " cannot be generated: " + error.what());
    }
}

long GenerateMapNearPlayer::ChunksBuilt() const
{
    MapBehaviour* behaviour = mapBehaviour.Get();
    return behaviour ? behaviour->ChunksBuilt() : 0;
}

void GenerateMapNearPlayer::generatorThread()
{
    using std::chrono::milliseconds;
    try
    {
        while (true)
        {
            if (lockstep)
            {
                if (!handOff->AwaitGrant())
                    break;
                Generate();
                handOff->SearchDone();
                continue;
            }
            if (handOff->StopRequested())
                break;
            // Held while the app is in the background: no chunk until it comes back.
            if (heldRuns)
            {
                if (handOff->Pause(milliseconds(PAUSE_MILLISECONDS), milliseconds(PAUSE_MILLISECONDS)))
                    break;
                continue;
            }
            // After a chunk more may be missing: the short pause, which still lets a building
            // step that found the lock taken have it before the next chunk.
            bool made = Generate();
            if (handOff->Pause(milliseconds(made ? SHORT_PAUSE_MILLISECONDS : PAUSE_MILLISECONDS),
                               milliseconds(PAUSE_MILLISECONDS)))
                break;
        }
        state = State::Stopped;
    }
    catch (const CollapseStoppedException&)
    {
        // Stopped between two collapses (the quick stop): the chunk in progress was taken back
        // and stays unmarked.
        state = State::Stopped;
    }
    catch (const std::exception& error)
    {
        // Logged before the state says so: whoever sees the failure finds its message.
        Log::Error("GenerateMapNearPlayer (" + objectPath + "): the city grows no further: " + error.what());
        state = State::Failed;
    }
    catch (...)
    {
        Log::Error("GenerateMapNearPlayer (" + objectPath +
                   "): the city grows no further: an unknown failure");
        state = State::Failed;
    }
    handOff->Detach();
}

std::vector<Vec3i> GenerateMapNearPlayer::GeneratedChunks() const
{
    // Returns a copy made under the lock, since the thread may append at any moment and move the
    // vector's storage.
    std::lock_guard lock(chunkListLock);
    return chunkList;
}

std::vector<Vec3i> GenerateMapNearPlayer::GeneratedChunks(size_t first, size_t last) const
{
    std::lock_guard lock(chunkListLock);
    last = std::min(last, chunkList.size());
    if (first >= last)
        return {};
    return {chunkList.begin() + static_cast<std::ptrdiff_t>(first),
            chunkList.begin() + static_cast<std::ptrdiff_t>(last)};
}

std::optional<Vec3i> GenerateMapNearPlayer::ChunkInProgress() const
{
    std::lock_guard lock(chunkListLock);
    return inProgress;
}

std::vector<double> GenerateMapNearPlayer::ChunkSeconds() const
{
    std::lock_guard lock(chunkListLock);
    return chunkSeconds;
}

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
    : ComponentOf<GenerateMapNearPlayer>(other), MapWorker(other), Target(other.Target),
      ChunkSize(other.ChunkSize), Range(other.Range)
{
}

GenerateMapNearPlayer::~GenerateMapNearPlayer()
{
    // A joinable thread must not be destroyed, so no deferring here.
    stop(false);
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
    behaviour->SetWorker(this, this);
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
    stopFlag = false;
    threadEnded = false;
    state = State::Running;
    thread = std::thread(&GenerateMapNearPlayer::generatorThread, this);
}

void GenerateMapNearPlayer::copyPositions()
{
    SceneObject* target = Target.Get();
    if (!target)
        return;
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
}

void GenerateMapNearPlayer::LateUpdate()
{
    if (!lockstep || !thread.joinable())
        return;
    // The previous search is done by now (the building step waited for it), unless the map
    // component did not run this frame.
    AwaitHandOver();
    copyPositions();
    {
        std::lock_guard lock(controlLock);
        if (threadEnded)
            return;
        stepGranted = true;
    }
    wake.notify_all();
}

void GenerateMapNearPlayer::AwaitHandOver()
{
    if (!lockstep)
        return;
    std::unique_lock lock(controlLock);
    wake.wait(lock, [this] { return (!stepGranted && !stepRunning) || threadEnded; });
}

void GenerateMapNearPlayer::OnDisable()
{
    Stop();
}

void GenerateMapNearPlayer::OnDestroy()
{
    Stop();
}

void GenerateMapNearPlayer::Stop()
{
    stop(true);
}

void GenerateMapNearPlayer::stop(bool mayDefer)
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard lock(controlLock);
        stopFlag = true;
    }
    wake.notify_all();
    // A chunk in progress stops before its next collapse and is taken back.
    if (map)
        map->RequestStop();
    MapBehaviour* behaviour = mapBehaviour.Get();
    if (mayDefer && behaviour && behaviour->IsBuilding())
    {
        // The thread may be waiting for the lock the building step holds: join right after it.
        behaviour->StopWorkerAfterStep();
        return;
    }
    thread.join();
    if (state.load() == State::Running)
        state = State::Stopped;
}

bool GenerateMapNearPlayer::stopRequested()
{
    std::lock_guard lock(controlLock);
    return stopFlag;
}

std::optional<Vec3i>
GenerateMapNearPlayer::FindNearestMissingChunk(Vec3 target, Vec3 mapOrigin, int chunkSize, float range,
                                               const std::unordered_set<Vec3i, Vec3iHash>& generated)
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
    try
    {
        std::lock_guard lock(behaviour->MapLock());
        map->CollapseChunk(address, chunkSize);
        // Counted under the map lock, so that the building step knows exactly which chunks
        // it finished.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        generatedChunks.insert(address);
        std::lock_guard listLock(chunkListLock);
        chunkBuiltMarks.push_back(behaviour->DequeuedCount() + static_cast<long>(map->BuildQueue().size()));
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

void GenerateMapNearPlayer::OnSlotsBuilt(long dequeued)
{
    std::lock_guard lock(chunkListLock);
    long built = chunksBuilt.load();
    while (built < static_cast<long>(chunkBuiltMarks.size()) && chunkBuiltMarks[built] <= dequeued)
        built++;
    chunksBuilt = built;
}

bool GenerateMapNearPlayer::FocusPosition(Vec3& position) const
{
    SceneObject* target = Target.Get();
    if (!target)
        return false;
    position = target->WorldPosition();
    return true;
}

void GenerateMapNearPlayer::generatorThread()
{
    try
    {
        while (true)
        {
            if (lockstep)
            {
                std::unique_lock lock(controlLock);
                wake.wait(lock, [this] { return stepGranted || stopFlag; });
                if (stopFlag)
                    break;
                stepGranted = false;
                stepRunning = true;
            }
            else if (stopRequested())
                break;
            else if (heldRuns)
            {
                std::unique_lock lock(controlLock);
                if (wake.wait_for(lock, std::chrono::milliseconds(PAUSE_MILLISECONDS),
                                  [this] { return stopFlag; }))
                    break;
                continue;
            }
            Generate();
            if (lockstep)
            {
                {
                    std::lock_guard lock(controlLock);
                    stepRunning = false;
                }
                wake.notify_all();
            }
            else
            {
                std::unique_lock lock(controlLock);
                if (wake.wait_for(lock, std::chrono::milliseconds(PAUSE_MILLISECONDS),
                                  [this] { return stopFlag; }))
                    break;
            }
        }
    }
    catch (const CollapseStoppedException&)
    {
        // Stopped between two collapses: the chunk in progress was taken back and stays unmarked.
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
    {
        std::lock_guard lock(controlLock);
        threadEnded = true;
        stepRunning = false;
        stepGranted = false;
    }
    wake.notify_all();
}

std::vector<Vec3i> GenerateMapNearPlayer::GeneratedChunks() const
{
    std::lock_guard lock(chunkListLock);
    return chunkList;
}

std::vector<double> GenerateMapNearPlayer::ChunkSeconds() const
{
    std::lock_guard lock(chunkListLock);
    return chunkSeconds;
}

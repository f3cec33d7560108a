/*
 * Keeps the culling's picture of the built map, block by block: exterior blocks go into the chunk
 * of their position, interior blocks into rooms that join across open faces, and portals stand at
 * the faces where the view passes between them. Adding a block settles its chunk or room first and
 * then decides its six faces, since portals take their sides from the rooms registered at that
 * moment. Removing an interior block dissolves its whole room; the room's other blocks wait as
 * outdated until ClearOutdatedSlots registers them again. Initialize must come first, and chunks
 * left empty are dropped at the end of a change.
 */
#include "culling/CullingData.h"

#include "catalogue/Module.h"
#include "catalogue/Orientations.h"
#include "engine/core/DebugChecks.h"
#include "engine/core/Log.h"
#include "engine/math/FloorDivide.h"
#include "solver/AbstractMap.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "world/MapBehaviour.h"

#include <algorithm>
#include <string>
#include <tuple>

namespace
{
// An emptied list lets go of its storage: the lists of chunks far behind the player empty when
// their blocks are released and may stay empty for good.
template <class T> void removeAll(std::vector<T>& list, const T& value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
    if (list.empty())
        std::vector<T>().swap(list);
}

// Orders by x, then y, then z, so (1, 5, 0) comes before (2, 0, 0). Sorting, std::unique and the
// binary search in RemoveSlots must all use this same order.
bool byCoordinates(Vec3i a, Vec3i b)
{
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

template <class T> bool contains(const std::vector<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Whether openings are the portals seen from room (null: the outside, and then only those with
// one room), in order: what a full scan of the portals would list now.
bool sameOpenings(const std::vector<Opening>& openings, const std::vector<std::shared_ptr<Portal>>& portals,
                  const Room* room)
{
    // Counts the openings matched so far. Both lists are walked once in step, so an opening in the
    // wrong order counts as a difference too.
    size_t next = 0;
    for (const auto& portal : portals)
    {
        // Seen from the outside, a portal counts when exactly one side has a room. This must stay
        // the same test as in Chunk::ListOpenings, or up-to-date lists would be reported as wrong.
        if (!room && (portal->Room1 != nullptr) == (portal->Room2 != nullptr))
            continue;
        if (next == openings.size() || !(openings[next] == Opening::From(*portal, room)))
            return false;
        next++;
    }
    // Openings left over after the last portal belong to portals that are no longer listed.
    return next == openings.size();
}
} // namespace

// Takes over the ChunkSize setting but none of the registered blocks, rooms, chunks or portals.
// Those belong to the source: its portals were made with a reference to it, and its rooms point to
// its chunks.
CullingData::CullingData(const CullingData& other)
    : ComponentOf<CullingData>(other), SlotRegistry(other), ChunkSize(other.ChunkSize)
{
}

void CullingData::Initialize(MapBehaviour& map)
{
    mapBehaviour = ComponentHandle<::MapBehaviour>(&map);
    // The working copy is what all address arithmetic uses. A ChunkSize changed later takes effect
    // at the next Initialize, so blocks already registered keep the chunks they were filed under.
    chunkSize = ChunkSize;
    // The value divides positions in GetChunkAddress, where zero would be a division by zero.
    if (chunkSize < 1)
    {
        Log::Error("CullingData.ChunkSize must be at least 1 (is " + std::to_string(ChunkSize) +
                       "); 1 is used.",
                   Object());
        chunkSize = 1;
    }
    // Portals held elsewhere must not name the rooms that go now.
    unlinkPortals();
    RoomsByPosition.clear();
    blocks.clear();
    pendingFaces.clear();
    // ChunksInRange holds plain pointers to these chunks and must be emptied together with them.
    Chunks.clear();
    ChunksInRange.clear();
    portalsByPosition.clear();
    outdatedSlots.clear();
    droppedChunks.clear();
    touchedChunks.clear();
    initialized = true;
    // Allows the error to be logged once more if slots come too early after this start.
    reportedNotReady = false;
}

// Asks the map each time instead of trusting the flag alone: the handle gives null once the map
// component is gone, and the registry then counts as not initialized.
bool CullingData::Initialized() const
{
    MapBehaviour* map = mapBehaviour.Get();
    return initialized && map && map->Initialized();
}

MapBehaviour* CullingData::GetMapBehaviour() const
{
    return mapBehaviour.Get();
}

bool CullingData::ready()
{
    if (Initialized())
        return true;
    // Logged once until the next Initialize; a map reporting thousands of slots would otherwise
    // repeat the same error for each.
    if (!reportedNotReady)
        Log::Error("CullingData: slots reported before the map was initialised; they are not registered.",
                   Object());
    reportedNotReady = true;
    return false;
}

// Rounds down, not towards zero. With chunkSize 4, positions -4 to -1 give address -1 and 0 to 3
// give 0; plain integer division would put -3 to 3 all into chunk 0.
Vec3i CullingData::GetChunkAddress(Vec3i position) const
{
    return {FloorDivide(position.x, chunkSize), FloorDivide(position.y, chunkSize),
            FloorDivide(position.z, chunkSize)};
}

Vec3 CullingData::GetChunkCenter(Vec3i chunkAddress) const
{
    // The middle lies half of chunkSize - 1 blocks from the first slot's position. With chunkSize
    // 4 that is 1.5 blocks, and a box 4 blocks wide then reaches from half a block before the
    // first position to half a block past the last.
    float half = static_cast<float>(chunkSize - 1) * 0.5f * AbstractMap::BLOCK_SIZE;
    return GetWorldspacePosition(chunkAddress * chunkSize) + Vec3{half, half, half};
}

Vec3 CullingData::GetWorldspacePosition(Vec3i position) const
{
    if (MapBehaviour* map = mapBehaviour.Get())
        return map->GetWorldspacePosition(position);
    return MapBehaviour::GetWorldspacePosition(Vec3{}, position);
}

Vec3i CullingData::GetMapPosition(Vec3 worldPosition) const
{
    if (MapBehaviour* map = mapBehaviour.Get())
        return map->GetMapPosition(worldPosition);
    return MapBehaviour::GetMapPosition(Vec3{}, worldPosition);
}

int CullingData::MapHeight() const
{
    if (MapBehaviour* map = mapBehaviour.Get())
        return map->Height();
    return 6;
}

// Finds the chunk or makes it, so a mere question about a chunk should search Chunks instead. The
// reference stays valid while other chunks are added, because the map owns each chunk through a
// pointer; ChunksInRange and the rooms' ListingChunk rely on this as well.
Chunk& CullingData::getChunk(Vec3i chunkAddress)
{
    auto found = Chunks.find(chunkAddress);
    if (found != Chunks.end())
        return *found->second;
    float edge = AbstractMap::BLOCK_SIZE * static_cast<float>(chunkSize);
    auto chunk = std::make_unique<Chunk>(Box(GetChunkCenter(chunkAddress), Vec3{edge, edge, edge}));
    Chunk& result = *chunk;
    Chunks.emplace(chunkAddress, std::move(chunk));
    // New chunks start in range whatever their distance; the range culling sorts them out. A
    // chunk dropped out of range comes back out of range, so that blocks built again far away
    // stay inactive until the range culling finds them near.
    if (droppedChunks.erase(chunkAddress) > 0)
        result.SetInRenderRange(false);
    else
        ChunksInRange.push_back(&result);
    return result;
}

Chunk& CullingData::getChunkFromPosition(Vec3i position)
{
    return getChunk(GetChunkAddress(position));
}

std::shared_ptr<Room> CullingData::GetRoom(Vec3i position) const
{
    auto found = RoomsByPosition.find(position);
    return found == RoomsByPosition.end() ? nullptr : found->second;
}

// Gives a plain pointer for comparing and linking portal sides; it does not keep the room alive.
// Null means that no interior block is registered at the position.
Room* CullingData::roomAt(Vec3i position) const
{
    auto found = RoomsByPosition.find(position);
    return found == RoomsByPosition.end() ? nullptr : found->second.get();
}

// Portals name their rooms by plain pointers and are shared, so one held elsewhere can outlive the
// registry. This walks portalsByPosition and therefore has to run before that map is cleared.
void CullingData::unlinkPortals()
{
    for (auto& [position, places] : portalsByPosition)
        for (const std::shared_ptr<Portal>& portal : places)
            if (portal)
                portal->Room1 = portal->Room2 = nullptr;
}

CullingData::~CullingData()
{
    unlinkPortals();
}

// Registers the block of a collapsed slot that has an object. A slot without either is ignored and
// leaves an earlier registration at its position as it was.
void CullingData::AddSlot(Slot& slot)
{
    if (!ready() || !slot.Collapsed())
        return;
    SceneObject* instance = slot.Instance.Get();
    if (!instance)
        return;
    // Registering a position twice would list its renderers twice; the earlier entry goes first.
    auto [entry, added] = blocks.try_emplace(slot.Position, slot.Module);
    // try_emplace leaves an existing entry unchanged, so RemoveSlot still sees the old module and
    // takes the old block out of the right place, a room or a chunk. The new module is written
    // after that.
    if (!added)
    {
        RemoveSlot(slot);
        blocks[slot.Position] = slot.Module;
    }
    // Looked up after the removal above, which may have dropped this very chunk.
    Chunk& chunk = getChunkFromPosition(slot.Position);
    if (slot.Module->Prototype->IsInterior)
        addInterior(slot, *instance, chunk);
    else
        chunk.AddBlock(slot);
    // Comes after the block has its place, because refreshFace reads the rooms on both sides. A
    // neighbour that is not registered is passed as null.
    for (int d = 0; d < 6; d++)
        refreshFace(slot.Position, d, slot.Module,
                    registeredModule(slot.Position + Orientations::Direction()[d]));
    // An addition can empty chunks too: a merge takes a room off its chunk's list, and a refreshed
    // face may lose its portal.
    dropEmptyChunks();
    checkInvariants("AddSlot", false);
}

// Looks through the six faces for rooms to join. The first room found takes the block and absorbs
// each further one: with room A across face 0 and room B across face 2, B is merged into A.
// Without an open face to a registered interior block, a new room is made.
void CullingData::addInterior(Slot& slot, SceneObject& instance, Chunk& chunk)
{
    const Module& module = *slot.Module;
    std::shared_ptr<Room> room;
    for (int d = 0; d < 6; d++)
    {
        const FaceDetails& face = module.GetFace(d);
        if (face.Connector == 1 || face.IsOcclusionPortal)
            continue;
        Vec3i next = slot.Position + Orientations::Direction()[d];
        // Exterior neighbours have no entry here and are passed over. A position that has one is
        // also in blocks, which the lookup below depends on.
        auto found = RoomsByPosition.find(next);
        if (found == RoomsByPosition.end())
            continue;
        // A closed wall on either side keeps the rooms apart, whichever was registered first.
        const FaceDetails& facing = blocks.at(next)->GetFace(Orientations::Opposite(d));
        if (facing.IsOcclusionPortal || facing.Connector == 1)
            continue;
        // A copy of the pointer, not a reference to the map's entry: mergeRooms overwrites that
        // entry while it still reads the room that is going.
        std::shared_ptr<Room> r = found->second;
        if (!room)
            room = r;
        else if (r != room)
            room = mergeRooms(r, room);
    }
    if (!room)
    {
        room = std::make_shared<Room>();
        room->Visible = room->Visible || !HideNewRooms;
        // A room is listed by the chunk of its first block and stays there while it grows into
        // other chunks, so that one chunk decides the range state of the whole room.
        room->ListingChunk = &chunk;
        chunk.Rooms.push_back(room);
    }
    room->Slots.push_back({slot.Position, ObjectHandle(&instance)});
    // Marks where this block's renderers begin, so that the loop sets the shadow mode of these
    // alone and not of the whole room.
    size_t first = room->Renderers.size();
    BlockRenderers::Collect(instance, room->Renderers);
    for (size_t i = first; i < room->Renderers.size(); i++)
        if (RenderHandle* renderer = room->Renderers[i].Get())
            renderer->Shadows = room->Visible ? ShadowMode::Normal : ShadowMode::ShadowsOnly;
    // The block takes the range state of the chunk that lists its room, as exterior blocks do.
    instance.SetActive(room->ListingChunk->InRenderRange());
    RoomsByPosition[slot.Position] = room;
}

// Null means not registered here, which is not the same as empty: the map may hold a collapsed
// slot at the position whose block has no object.
const Module* CullingData::registeredModule(Vec3i position) const
{
    auto found = blocks.find(position);
    return found == blocks.end() ? nullptr : found->second;
}

// Decides for one side of a face only; refreshFace asks both sides. Module is the block on this
// side and neighbor the one beyond it, each null when not registered.
bool CullingData::sideNeedsPortal(Vec3i position, int direction, const Module* module, const Module* neighbor)
{
    if (!module)
        return false;
    const FaceDetails& face = module->GetFace(direction);
    // An exterior block asks for a portal just where its face is marked. An open interior face
    // beside it can still bring one about from the other side.
    if (!module->Prototype->IsInterior)
        return face.IsOcclusionPortal;
    // Tested before the portal mark, so a closed interior face asks for no portal from this side
    // even if it is marked.
    if (face.Connector == 1)
        return false;
    if (face.IsOcclusionPortal)
        return true;
    // An open interior face needs a portal towards a cell whose block is exterior (built or not,
    // such as air) or shows a portal towards it.
    Vec3i next = position + Orientations::Direction()[direction];
    // The map is asked about a neighbour that is not registered: a collapsed cell without an
    // object, such as air, still has a module that decides the face.
    if (!neighbor)
    {
        InfiniteMap* map = mapBehaviour->GetMap();
        Slot* slot = map->IsSlotInitialized(next) ? map->GetSlot(next) : nullptr;
        if (!slot || !slot->Collapsed())
        {
            // Decided again once the cell collapses (the map reports only cells that build).
            if (next.y >= 0 && next.y < map->Height)
                pendingFaces[position] |= static_cast<uint8_t>(1u << direction);
            return false;
        }
        neighbor = slot->Module;
    }
    // Two interior blocks with plain open faces share a room and need nothing between them. An
    // exterior neighbour, or one whose facing side is marked, does call for a portal.
    return !neighbor->Prototype->IsInterior ||
           neighbor->GetFace(Orientations::Opposite(direction)).IsOcclusionPortal;
}

void CullingData::refreshFace(Vec3i position, int direction)
{
    refreshFace(position, direction, registeredModule(position),
                registeredModule(position + Orientations::Direction()[direction]));
}

// Brings one face in line with the blocks and rooms registered now: its portal is made, given new
// sides or removed. Repeating it without a change in between alters nothing. It may note touched
// chunks, so callers finish with dropEmptyChunks.
void CullingData::refreshFace(Vec3i position, int direction, const Module* here, const Module* there)
{
    Vec3i next = position + Orientations::Direction()[direction];
    // One side is enough. For an unmarked exterior block beside an open interior face, the first
    // call gives false and the second true, and the portal is made.
    bool needed = sideNeedsPortal(position, direction, here, there) |
                  sideNeedsPortal(next, Orientations::Opposite(direction), there, here);
    // A face has two names, one from each side, and is stored under one. Directions 3 to 5 are
    // turned round: face 4 of a position becomes axis 1 of the neighbour in direction 4.
    Vec3i key = direction >= 3 ? next : position;
    int axis = direction % 3;
    auto places = portalsByPosition.find(key);
    std::shared_ptr<Portal> portal = places == portalsByPosition.end() ? nullptr : places->second[axis];
    if (!needed)
    {
        if (portal)
            removePortal(portal);
        return;
    }
    if (!portal)
        portal = getPortal(key, axis);
    // The sides follow the rooms registered now; a room that lost its side lets go of the portal.
    // A room named until now is still alive: a dissolved room is held until its faces are decided
    // again, and a merged one hands its portals over first.
    Room* old1 = portal->Room1;
    Room* old2 = portal->Room2;
    Room* now1 = roomAt(portal->Position1);
    Room* now2 = roomAt(portal->Position2);
    const bool changed = old1 != now1 || old2 != now2;
    // Done before and after the sides change, because outdateOpenings reaches just the rooms the
    // portal names at that moment: first the old ones, then the new ones.
    if (changed)
        outdateOpenings(*portal);
    portal->Room1 = now1;
    portal->Room2 = now2;
    if (changed)
        outdateOpenings(*portal);
    for (Room* old : {old1, old2})
        if (old && old != now1 && old != now2)
            removeAll(old->Portals, portal);
    // Both sides can be the same room; the contains test keeps the portal in that room's list
    // once.
    for (Room* room : {now1, now2})
        if (room && !contains(room->Portals, portal))
        {
            room->Portals.push_back(portal);
            room->OpeningsOutdated = true;
        }
}

// Accepts a face from either side and turns directions 3 to 5 into the stored form, so both
// neighbours get the same portal. A new portal has its chunks but no rooms yet; refreshFace sets
// those.
std::shared_ptr<Portal> CullingData::getPortal(Vec3i position, int direction)
{
    if (direction >= 3)
    {
        position = position + Orientations::Direction()[direction];
        direction -= 3;
    }
    PortalPlaces& places = portalsByPosition[position];
    if (places[direction])
        return places[direction];
    auto portal = std::make_shared<Portal>(position, direction, *this);
    places[direction] = portal;
    addPortalToChunks(portal);
    return portal;
}

void CullingData::addPortalToChunks(const std::shared_ptr<Portal>& portal)
{
    Chunk& c1 = getChunkFromPosition(portal->Position1);
    c1.Portals.push_back(portal);
    c1.OpeningsOutdated = true;
    Chunk& c2 = getChunkFromPosition(portal->Position2);
    // With chunkSize 4, a portal between x = 3 and x = 4 lies in two chunks, but one between x = 1
    // and x = 2 lies in a single chunk and must be listed there once.
    if (&c2 != &c1)
        c2.Portals.push_back(portal);
    c2.OpeningsOutdated = true;
}

// Marks the lists without rebuilding them, so many changes in a row cost one rebuild. Chunks are
// searched for and not made, since a chunk that does not exist has no list to mark.
void CullingData::outdateOpenings(const Portal& portal)
{
    for (Room* room : {portal.Room1, portal.Room2})
        if (room)
            room->OpeningsOutdated = true;
    for (Vec3i end : {portal.Position1, portal.Position2})
        if (auto found = Chunks.find(GetChunkAddress(end)); found != Chunks.end())
            found->second->OpeningsOutdated = true;
}

// Moves everything of room1 into room2 and returns room2. The caller must hold room1 through a
// pointer of its own, as its map entries are overwritten here.
std::shared_ptr<Room> CullingData::mergeRooms(const std::shared_ptr<Room>& room1,
                                              const std::shared_ptr<Room>& room2)
{
    bool active = room2->ListingChunk->InRenderRange();
    // Objects are switched only if the two listing chunks differ. If room1's chunk is out of range
    // and room2's is in range, room1's blocks become active; with equal states nothing is touched.
    bool moveRange = room1->ListingChunk->InRenderRange() != active;
    for (const RoomSlot& slot : room1->Slots)
    {
        RoomsByPosition[slot.Position] = room2;
        room2->Slots.push_back(slot);
        // The merged blocks now follow the range state of the surviving room's chunk.
        SceneObject* instance = slot.Instance.Get();
        if (moveRange && BlockRenderers::Switchable(instance))
            instance->SetActive(active);
    }
    room2->Renderers.insert(room2->Renderers.end(), room1->Renderers.begin(), room1->Renderers.end());
    // The renderers taken over still have room1's shadow mode, which may differ from that of
    // room2.
    room2->VisibilityOutdated = true;
    // Portals between the two now have room2 on both sides, and the rooms and chunks beyond the
    // others see room2 through them.
    room2->OpeningsOutdated = true;
    for (const auto& portal : room1->Portals)
    {
        // Renamed before the openings are marked, so that the mark reaches room2 and the room
        // beyond and not the one that goes.
        portal->ReplaceRoom(room1.get(), room2.get());
        outdateOpenings(*portal);
        // A portal between the two rooms was in both lists and must not be entered twice.
        if (!contains(room2->Portals, portal))
            room2->Portals.push_back(portal);
    }
    removeRoom(*room1);
    return room2;
}

// Takes the room off its chunk's list and notes the chunks of its blocks for dropEmptyChunks. Map
// entries and portals are left to the caller, who must also keep the room alive meanwhile.
void CullingData::removeRoom(const Room& room)
{
    if (!room.ListingChunk)
        return;
    for (const RoomSlot& slot : room.Slots)
        touchedChunks.push_back(GetChunkAddress(slot.Position));
    auto& rooms = room.ListingChunk->Rooms;
    rooms.erase(std::remove_if(rooms.begin(), rooms.end(), [&](const auto& r) { return r.get() == &room; }),
                rooms.end());
    if (rooms.empty())
        std::vector<std::shared_ptr<Room>>().swap(rooms);
}

// Unregisters one block. If it was interior, the rest of its room stays unregistered until
// ClearOutdatedSlots runs. For several slots at once RemoveSlots saves work.
void CullingData::RemoveSlot(Slot& slot)
{
    if (!ready())
        return;
    touchedChunks.push_back(GetChunkAddress(slot.Position));
    removeSlot(slot);
    dropEmptyChunks();
    checkInvariants("RemoveSlot", false);
}

// Works in two steps, first all blocks and rooms, then the faces, so each face is decided once the
// registry has its final content. If 4 of a room's 10 blocks leave, the room dissolves once and
// the other 6 become outdated.
void CullingData::RemoveSlots(std::span<Slot* const> slots)
{
    if (!ready())
        return;
    leavingPositions.clear();
    for (const Slot* slot : slots)
        leavingPositions.push_back(slot->Position);
    std::sort(leavingPositions.begin(), leavingPositions.end(), byCoordinates);
    auto leaves = [this](Vec3i p)
    {
        return std::binary_search(leavingPositions.begin(), leavingPositions.end(), p, byCoordinates);
    };
    // Every slot leaves first, and every room it is in dissolves once; the rooms are held until
    // their portals have let go of them.
    unregistered.clear();
    for (Slot* slot : slots)
    {
        const Vec3i position = slot->Position;
        // A position that leaves must not be registered again, even if an earlier removal had put
        // it on the waiting list.
        outdatedSlots.erase(position);
        const Module* module = registeredModule(position);
        // Also passes over a slot whose room was dissolved for an earlier slot in this list: it
        // was unregistered together with that room.
        if (!module)
            continue;
        touchedChunks.push_back(GetChunkAddress(position));
        if (!module->Prototype->IsInterior)
        {
            getChunkFromPosition(position).RemoveBlock(*slot);
            blocks.erase(position);
            unregistered.push_back(position);
            continue;
        }
        std::shared_ptr<Room> room = RoomsByPosition.at(position);
        for (const RoomSlot& s : room->Slots)
        {
            RoomsByPosition.erase(s.Position);
            blocks.erase(s.Position);
            pendingFaces.erase(s.Position);
            // Only the blocks that stay wait to be registered again.
            if (!leaves(s.Position))
                outdatedSlots.insert(s.Position);
            unregistered.push_back(s.Position);
        }
        removeRoom(*room);
        dissolved.push_back(std::move(room));
    }
    // Then the faces: towards a registered slot the portal is decided again, and between two
    // unregistered positions it simply goes, leaving its chunks' lists all at once at the end.
    releasedPortals.clear();
    prunedChunks.clear();
    for (Vec3i position : unregistered)
        for (int d = 0; d < 6; d++)
        {
            Vec3i next = position + Orientations::Direction()[d];
            if (const Module* there = registeredModule(next))
            {
                refreshFace(position, d, nullptr, there);
                continue;
            }
            Vec3i key = d >= 3 ? next : position;
            auto places = portalsByPosition.find(key);
            // A face between two unregistered positions is met from both sides; the second time
            // its place is already empty.
            if (places != portalsByPosition.end() && places->second[d % 3])
                releasePortal(places, d % 3);
        }
    // Sorted so that the binary search below can test each listed portal. A portal gets in once,
    // as releasePortal moves it out of its place, while chunks are noted once for every portal end
    // and need std::unique.
    std::sort(releasedPortals.begin(), releasedPortals.end());
    std::sort(prunedChunks.begin(), prunedChunks.end());
    prunedChunks.erase(std::unique(prunedChunks.begin(), prunedChunks.end()), prunedChunks.end());
    for (Chunk* chunk : prunedChunks)
    {
        auto& portals = chunk->Portals;
        portals.erase(std::remove_if(portals.begin(), portals.end(),
                                     [this](const std::shared_ptr<Portal>& portal) {
                                         return std::binary_search(releasedPortals.begin(),
                                                                   releasedPortals.end(), portal);
                                     }),
                      portals.end());
        if (portals.empty())
            std::vector<std::shared_ptr<Portal>>().swap(portals);
    }
    prunedChunks.clear();
    releasedPortals.clear();
    // The dissolved rooms may go now, as no portal names them any more.
    dissolved.clear();
    dropEmptyChunks();
    checkInvariants("RemoveSlots", true);
}

void CullingData::dropEmptyChunks()
{
    // Chunks are dropped only here, at the end of a removal, when no caller holds one. A release
    // touches each of its chunks many times.
    std::sort(touchedChunks.begin(), touchedChunks.end(), byCoordinates);
    touchedChunks.erase(std::unique(touchedChunks.begin(), touchedChunks.end()), touchedChunks.end());
    for (Vec3i address : touchedChunks)
    {
        auto found = Chunks.find(address);
        // A touched position need not have a chunk: an interior block's own chunk can be gone
        // while its room is listed by another.
        if (found == Chunks.end())
            continue;
        const Chunk& chunk = *found->second;
        // Out of range means not in ChunksInRange; no room lists it, so no room refers to it.
        if (chunk.InRenderRange() || !chunk.Instances.empty() || !chunk.Rooms.empty() ||
            !chunk.Portals.empty())
            continue;
        Chunks.erase(found);
        droppedChunks.insert(address);
    }
    touchedChunks.clear();
}

// After this, a chunk made again at a dropped address starts in range like any new one.
void CullingData::ForgetDroppedChunks()
{
    droppedChunks.clear();
}

void CullingData::removeSlot(Slot& slot)
{
    // Keeps ClearOutdatedSlots from bringing the block back, even when it is not registered at
    // present.
    outdatedSlots.erase(slot.Position);
    const Module* module = registeredModule(slot.Position);
    if (!module)
        return;
    if (!module->Prototype->IsInterior)
    {
        getChunkFromPosition(slot.Position).RemoveBlock(slot);
        blocks.erase(slot.Position);
        // The block is unregistered by now, so the neighbours alone decide. A marked exterior face
        // keeps its portal, while an open interior one goes by what the map holds in this cell.
        for (int d = 0; d < 6; d++)
            refreshFace(slot.Position, d);
        return;
    }
    // Rooms are rebuilt from scratch: every slot of the room is unregistered and waits to be
    // registered again; held here until the end, so that portals naming it can let go of it.
    std::shared_ptr<Room> room = RoomsByPosition.at(slot.Position);
    for (const RoomSlot& s : room->Slots)
    {
        RoomsByPosition.erase(s.Position);
        blocks.erase(s.Position);
        pendingFaces.erase(s.Position);
        // The block being removed does not wait for registration; the rest of its room does.
        if (s.Position != slot.Position)
            outdatedSlots.insert(s.Position);
    }
    removeRoom(*room);
    // Portals the room's neighbours still need stay, without this room on their side.
    for (const RoomSlot& s : room->Slots)
        for (int d = 0; d < 6; d++)
            refreshFace(s.Position, d);
}

// The argument must be the caller's own pointer, not a reference into portalsByPosition or a
// portal list: those entries are cleared here while the portal is still in use.
void CullingData::removePortal(const std::shared_ptr<Portal>& portal)
{
    if (auto found = portalsByPosition.find(portal->Position1); found != portalsByPosition.end())
    {
        PortalPlaces& places = found->second;
        if (places[portal->Direction] == portal)
            places[portal->Direction] = nullptr;
        if (!places[0] && !places[1] && !places[2])
            portalsByPosition.erase(found);
    }
    // Has to come before the sides are cleared, as it finds the rooms to mark through them.
    outdateOpenings(*portal);
    removeAll(getChunkFromPosition(portal->Position1).Portals, portal);
    removeAll(getChunkFromPosition(portal->Position2).Portals, portal);
    touchedChunks.push_back(GetChunkAddress(portal->Position1));
    touchedChunks.push_back(GetChunkAddress(portal->Position2));
    for (Room* room : {portal->Room1, portal->Room2})
        if (room)
            removeAll(room->Portals, portal);
    // A portal let go of names no room: whoever still holds it cannot reach a room that goes.
    portal->Room1 = nullptr;
    portal->Room2 = nullptr;
}

// The form of removePortal for many portals at once: it collects the chunks whose lists need
// pruning, and RemoveSlots then goes through each list once. The place must hold a portal, and the
// iterator may no longer be valid afterwards.
void CullingData::releasePortal(PortalMap::iterator places, int axis)
{
    std::shared_ptr<Portal> portal = std::move(places->second[axis]);
    if (!places->second[0] && !places->second[1] && !places->second[2])
        portalsByPosition.erase(places);
    for (Room* room : {portal->Room1, portal->Room2})
        if (room)
        {
            room->OpeningsOutdated = true;
            removeAll(room->Portals, portal);
        }
    for (Vec3i end : {portal->Position1, portal->Position2})
    {
        // Finds an existing chunk: it still lists the portal, and chunks that list portals are not
        // dropped.
        Chunk& chunk = getChunkFromPosition(end);
        chunk.OpeningsOutdated = true;
        prunedChunks.push_back(&chunk);
        touchedChunks.push_back(GetChunkAddress(end));
    }
    portal->Room1 = nullptr;
    portal->Room2 = nullptr;
    releasedPortals.push_back(std::move(portal));
}

void CullingData::resolvePendingFaces()
{
    if (pendingFaces.empty())
        return;
    InfiniteMap* map = mapBehaviour->GetMap();
    // Faces are collected first and decided afterwards, because refreshFace can add to
    // pendingFaces and would disturb the walk through it.
    pendingCopy.clear();
    for (auto it = pendingFaces.begin(); it != pendingFaces.end();)
    {
        uint8_t resolved = 0;
        for (int d = 0; d < 6; d++)
        {
            if (!(it->second & (1u << d)))
                continue;
            Vec3i next = it->first + Orientations::Direction()[d];
            if (map->IsSlotInitialized(next) && map->GetSlot(next)->Collapsed())
                resolved |= static_cast<uint8_t>(1u << d);
        }
        if (resolved)
        {
            pendingCopy.emplace_back(it->first, resolved);
            // Takes out the decided bits. With 17 waiting (faces 0 and 4) and the cell at face 4
            // collapsed, resolved is 16 and 1 stays waiting; at 0 the entry is erased.
            it->second &= static_cast<uint8_t>(~resolved);
        }
        it = it->second ? std::next(it) : pendingFaces.erase(it);
    }
    for (auto [position, mask] : pendingCopy)
        for (int d = 0; d < 6; d++)
            if (mask & (1u << d))
                refreshFace(position, d);
}

void CullingData::ClearOutdatedSlots()
{
    if (!ready())
        return;
    // Runs before the early return below, since faces can be waiting when no slot is outdated.
    resolvePendingFaces();
    if (outdatedSlots.empty())
    {
        checkInvariants("ClearOutdatedSlots", true);
        return;
    }
    outdatedCopy.assign(outdatedSlots.begin(), outdatedSlots.end());
    // Emptied before the slots are added: a registered position must not be on this list, and
    // AddSlot may check that after each one.
    outdatedSlots.clear();
    InfiniteMap* map = mapBehaviour->GetMap();
    for (Vec3i position : outdatedCopy)
    {
        Slot* slot = map->GetSlot(position);
        // A position whose slot is gone or no longer collapsed is not put back on the list.
        if (slot && slot->Collapsed())
            AddSlot(*slot);
    }
    checkInvariants("ClearOutdatedSlots", true);
}

// Validate walks the whole registry, so with debug checks on it follows every single change only
// up to a limited number of blocks. The calls that pass true for always check at any size.
void CullingData::checkInvariants(const char* after, bool always)
{
    if (!DebugChecks::Enabled() || (!always && blocks.size() > VALIDATE_EVERY_CHANGE_UP_TO))
        return;
    std::vector<std::string> problems = Validate();
    if (problems.empty())
        return;
    std::string message = "CullingData after " + std::string(after) + ":";
    for (const std::string& problem : problems)
        message += "\n  " + problem;
    DebugChecks::Fail(message);
}

// Compares the lists with each other in both directions and changes nothing. The result has one
// text per fault, at most 12, and is empty when all agree.
std::vector<std::string> CullingData::Validate() const
{
    constexpr size_t MAX_PROBLEMS = 12;
    std::vector<std::string> problems;
    auto problem = [&](const std::string& text)
    {
        if (problems.size() < MAX_PROBLEMS)
            problems.push_back(text);
    };
    auto chunkAt = [this](Vec3i position) -> const Chunk*
    {
        auto found = Chunks.find(GetChunkAddress(position));
        return found == Chunks.end() ? nullptr : found->second.get();
    };
    auto roomIsLive = [this](const Room* room)
    {
        // A room without blocks cannot be looked up and counts as dissolved. Otherwise the map's
        // entry for its first block must lead back to the same room.
        if (room->Slots.empty())
            return false;
        auto found = RoomsByPosition.find(room->Slots.front().Position);
        return found != RoomsByPosition.end() && found->second.get() == room;
    };
    // Every registered block in exactly one place.
    size_t exterior = 0;
    for (const auto& [position, module] : blocks)
    {
        const Chunk* chunk = chunkAt(position);
        auto room = RoomsByPosition.find(position);
        // Named only for a fault: the registry is checked after every change.
        auto where = [&at = position]
        {
            return "block " + at.ToString();
        };
        if (!module->Prototype->IsInterior)
        {
            // An interior block lives by its room, which the chunk of another block may list: its
            // own chunk can have been dropped empty. An exterior block lives in its chunk.
            if (!chunk)
                problem(where() + ": its chunk " + GetChunkAddress(position).ToString() + " does not exist");
            exterior++;
            if (chunk && !chunk->HoldsBlock(position))
                problem(where() + ": an exterior block its chunk does not hold");
            if (room != RoomsByPosition.end())
                problem(where() + ": an exterior block in a room");
            continue;
        }
        if (chunk && chunk->HoldsBlock(position))
            problem(where() + ": an interior block among its chunk's exterior blocks");
        if (room == RoomsByPosition.end())
        {
            problem(where() + ": an interior block in no room");
            continue;
        }
        // Named: clang 14 (the web build) lets no lambda capture a structured binding.
        const Vec3i at = position;
        size_t times = std::count_if(room->second->Slots.begin(), room->second->Slots.end(),
                                     [at](const RoomSlot& s) { return s.Position == at; });
        if (times != 1)
            problem(where() + ": listed " + std::to_string(times) + " times in its room");
    }
    for (const auto& [position, room] : RoomsByPosition)
        if (!blocks.contains(position))
            problem("room entry " + position.ToString() + " without a registered block");
    for (Vec3i position : outdatedSlots)
        if (blocks.contains(position))
            problem("outdated " + position.ToString() + " is registered");
    // Chunks: their blocks and rooms.
    std::unordered_set<const Chunk*> chunkSet;
    size_t held = 0, inRange = 0;
    for (const auto& [address, chunk] : Chunks)
    {
        chunkSet.insert(chunk.get());
        held += chunk->BlockCount();
        if (chunk->InRenderRange())
            inRange++;
        if (droppedChunks.contains(address))
            problem("chunk " + address.ToString() + " exists and is listed as dropped");
        for (const auto& room : chunk->Rooms)
        {
            if (room->ListingChunk != chunk.get())
                problem("chunk " + address.ToString() + " lists a room that names another chunk");
            if (!roomIsLive(room.get()))
                problem("chunk " + address.ToString() + " lists a dissolved room");
            if (std::count(chunk->Rooms.begin(), chunk->Rooms.end(), room) != 1)
                problem("chunk " + address.ToString() + " lists a room twice");
        }
    }
    // Catches the opposite fault to the test above: every registered block may be in its chunk
    // while a chunk still holds one that is no longer registered.
    if (held != exterior)
        problem("the chunks hold " + std::to_string(held) + " exterior blocks, " + std::to_string(exterior) +
                " are registered");
    std::unordered_set<const Room*> rooms;
    for (const auto& [position, room] : RoomsByPosition)
    {
        // The map has an entry for each block, so a room of 10 blocks turns up 10 times and is
        // examined the first time.
        if (!rooms.insert(room.get()).second)
            continue;
        if (!room->ListingChunk || !chunkSet.contains(room->ListingChunk))
            problem("room of " + position.ToString() + " is listed by no chunk that exists");
        else if (std::find(room->ListingChunk->Rooms.begin(), room->ListingChunk->Rooms.end(), room) ==
                 room->ListingChunk->Rooms.end())
            problem("room of " + position.ToString() + " is missing from its chunk's list");
        for (const RoomSlot& s : room->Slots)
            if (auto found = RoomsByPosition.find(s.Position);
                found == RoomsByPosition.end() || found->second != room)
                problem("room of " + position.ToString() + " holds " + s.Position.ToString() +
                        ", registered elsewhere");
        for (const auto& portal : room->Portals)
            if (portal->Room1 != room.get() && portal->Room2 != room.get())
                problem("room of " + position.ToString() + " lists a portal that does not name it");
        // A list marked as outdated may differ, as it is made again before use; one without the
        // mark must match exactly.
        if (!room->OpeningsOutdated && !sameOpenings(room->Openings, room->Portals, room.get()))
            problem("room of " + position.ToString() + " has openings that differ from its portals");
    }
    // Portals: in both their chunks, and in both their rooms.
    for (const auto& [key, places] : portalsByPosition)
        for (int i = 0; i < 3; i++)
        {
            const std::shared_ptr<Portal>& portal = places[i];
            if (!portal)
                continue;
            auto where = [&at = key, i]
            {
                return "portal " + at.ToString() + " axis " + std::to_string(i);
            };
            if (portal->Position1 != key || portal->Direction != i)
                problem(where() + ": stored at the wrong place");
            for (Vec3i end : {portal->Position1, portal->Position2})
            {
                const Chunk* chunk = chunkAt(end);
                // Exactly once holds for both ends even when they share a chunk, as
                // addPortalToChunks lists the portal a single time there.
                if (!chunk || std::count(chunk->Portals.begin(), chunk->Portals.end(), portal) != 1)
                    problem(where() + ": not listed once by the chunk of " + end.ToString());
                // The sides are plain links: one that names a room not registered there may name a
                // room that is gone, and is not followed.
                const Room* side = end == portal->Position1 ? portal->Room1 : portal->Room2;
                const Room* registered = roomAt(end);
                if (side != registered)
                    problem(where() + ": names another room at " + end.ToString() +
                            " than is registered there");
                else if (side &&
                         std::find(side->Portals.begin(), side->Portals.end(), portal) == side->Portals.end())
                    problem(where() + ": not listed by its room at " + end.ToString());
            }
        }
    for (const auto& [address, chunk] : Chunks)
    {
        for (const auto& portal : chunk->Portals)
        {
            // The reverse of the test above: a portal listed by a chunk must still be the one
            // stored at its place.
            auto found = portalsByPosition.find(portal->Position1);
            if (found == portalsByPosition.end() || found->second[portal->Direction] != portal)
                problem("chunk " + address.ToString() + " lists a portal that is gone");
        }
        if (!chunk->OpeningsOutdated && !sameOpenings(chunk->Openings, chunk->Portals, nullptr))
            problem("chunk " + address.ToString() + " has openings that differ from its portals");
    }
    // The chunks in range.
    std::unordered_set<const Chunk*> listed;
    for (const Chunk* chunk : ChunksInRange)
    {
        if (!chunkSet.contains(chunk))
            problem("ChunksInRange holds a chunk that does not exist");
        else if (!chunk->InRenderRange())
            problem("ChunksInRange holds a chunk whose range flag is off");
        if (!listed.insert(chunk).second)
            problem("ChunksInRange holds a chunk twice");
    }
    // The loop has shown that the entries are distinct; if they also exist and have their flag on,
    // equal counts mean that no chunk in range is left out.
    if (listed.size() != inRange)
        problem(std::to_string(inRange) + " chunks have their range flag on, ChunksInRange holds " +
                std::to_string(listed.size()));
    return problems;
}

void CullingData::DeclareFields(FieldList<CullingData>& fields)
{
    // Declares the setting and not the working copy, which Initialize derives from it.
    fields.Add("ChunkSize", &CullingData::ChunkSize);
}

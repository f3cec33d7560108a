/*
 * Builds a small world for culling tests and turns a registry's contents into sorted text. The
 * constructor makes a catalogue from the block kinds, runs a scene with a map and a camera, and
 * only then initialises the culling data. Place and Remove change a slot and report it to that
 * registry, and Drawn reads the outcome back from the block's renderer. The snapshot functions
 * replace pointers with names derived from positions, so two registries that hold the same things
 * compare equal.
 */
#include "CullingFixture.h"

#include "TestCatalogue.h"
#include "catalogue/ModulePrototype.h"
#include "engine/math/Quat.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

namespace
{
// Orders by x, then y, then z, which fixes both the listing of a room's positions and which of
// them names the room.
bool before(Vec3i a, Vec3i b)
{
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}
} // namespace

bool RendererEnabled(const RenderHandle& renderer)
{
    // Calling through the base makes name lookup start in Component, whatever RenderHandle
    // declares under the same name.
    return static_cast<const Component&>(renderer).Enabled();
}

RegistrySnapshot RegistrySnapshot::OfBuiltBlocks(MapBehaviour& map)
{
    // The fresh registry switches the blocks as it registers them; they get their states back.
    std::vector<std::pair<SceneObject*, bool>> states;
    for (SceneObject* block : map.Blocks())
        states.emplace_back(block, block->ActiveSelf());
    // The second registry lives on a temporary object in the same scene and works on the same map
    // and blocks. Its snapshot has to be taken before that object is destroyed.
    SceneObject* object = map.Object()->GetScene()->CreateObject("Fresh registry");
    auto* fresh = object->AddComponent<CullingData>();
    fresh->Initialize(map);
    for (Slot* slot : map.GetMap()->GetAllSlots())
        if (slot->Instance)
            fresh->AddSlot(*slot);
    fresh->ClearOutdatedSlots();
    RegistrySnapshot snapshot = Of(*fresh);
    object->DestroyImmediate();
    for (auto [block, active] : states)
        block->SetActive(active);
    return snapshot;
}

RegistrySnapshot RegistrySnapshot::Of(const CullingData& data)
{
    RegistrySnapshot snapshot;
    // Inverts the map from position to room: positions sharing a room pointer end up in one list.
    std::map<const Room*, std::vector<Vec3i>> rooms;
    for (const auto& [position, room] : data.RoomsByPosition)
        rooms[room.get()].push_back(position);
    std::map<const Room*, std::string> names;
    for (auto& [room, positions] : rooms)
    {
        std::sort(positions.begin(), positions.end(), before);
        names[room] = positions.front().ToString();
        std::string text;
        for (Vec3i p : positions)
            text += p.ToString() + " ";
        snapshot.Rooms.insert(text);
    }
    // Only compares the pointer and does not follow it. A portal linked to a room that no position
    // maps to shows up as "unregistered room" and makes the comparison fail visibly.
    auto name = [&](const Room* room)
    {
        if (!room)
            return std::string("-");
        auto found = names.find(room);
        return found == names.end() ? std::string("unregistered room") : found->second;
    };
    for (const auto& [position, places] : data.PortalsByPosition())
        for (const auto& portal : places)
            if (portal)
                snapshot.Portals.insert(portal->Position1.ToString() + "/" +
                                        std::to_string(portal->Direction) + " " + name(portal->Room1) +
                                        " | " + name(portal->Room2));
    for (const auto& [address, chunk] : data.Chunks)
    {
        std::vector<std::string> blocks;
        for (const ObjectHandle& instance : chunk->Instances)
            blocks.push_back(instance ? instance->Name : std::string("destroyed"));
        // Chunks without exterior blocks are left out, because merely asking for a chunk creates
        // one.
        if (blocks.empty())
            continue;
        std::sort(blocks.begin(), blocks.end());
        std::string text = address.ToString() + ":";
        for (const std::string& b : blocks)
            text += " " + b;
        snapshot.ChunkBlocks.insert(text);
    }
    return snapshot;
}

// The parameter is moved from in the initialiser list, so the body has to read the member kinds.
CullingFixture::CullingFixture(std::vector<BlockKind> blockKinds, int chunkSize, Vec3 origin)
    : kinds(std::move(blockKinds))
{
    std::vector<TestCatalogue::Prototype> prototypes;
    // Each kind gets a single rotation and so a single module, in the same order. Kind and the
    // loop after Make rely on module i belonging to kind i, which is why the extra closed
    // prototype is added last.
    for (const BlockKind& kind : kinds)
    {
        TestCatalogue::Prototype prototype{kind.Name};
        prototype.Rotations = {0};
        for (int d : kind.Walls)
            prototype.Faces[d].Connector = 1;
        prototypes.push_back(prototype);
    }
    // Closed walls need a neighbour with a closed wall for the catalogue to be sound.
    TestCatalogue::Prototype closed{"Closed walls"};
    closed.Rotations = {0};
    for (auto& face : closed.Faces)
        face.Connector = 1;
    prototypes.push_back(closed);
    catalogue = TestCatalogue::Make(prototypes);
    for (size_t i = 0; i < kinds.size(); i++)
    {
        ModulePrototype& prototype = *catalogue->Modules[i].Prototype;
        prototype.IsInterior = kinds[i].Interior;
        for (int d : kinds[i].Portals)
            prototype.Faces()[d]->IsOcclusionPortal = true;
    }
    mapObject = scene.CreateObject("Map");
    mapObject->SetLocalPosition(origin);
    map = mapObject->AddComponent<MapBehaviour>();
    data = mapObject->AddComponent<CullingData>();
    // Set before the scene runs and before Initialize, so neither sees the default size.
    data->ChunkSize = chunkSize;
    SceneObject* cameraObject = scene.CreateObject("Camera");
    camera = cameraObject->AddComponent<CameraHandle>();
    scene.Run();
    map->Map = std::make_unique<InfiniteMap>(6, 1);
    data->Initialize(*map);
}

CullingFixture::~CullingFixture() = default;

const Module& CullingFixture::Kind(const std::string& name) const
{
    for (size_t i = 0; i < kinds.size(); i++)
        if (kinds[i].Name == name)
            return catalogue->Modules[i];
    // A misspelt kind fails loudly here instead of placing something else.
    throw std::invalid_argument("no block kind " + name);
}

Slot& CullingFixture::At(Vec3i position) const
{
    Slot* slot = map->GetMap()->GetSlot(position);
    if (!slot)
        throw std::invalid_argument("no cell at " + position.ToString());
    return *slot;
}

// The module and the object must both be in the slot before AddSlot, which registers the block
// from them. An occupied cell is emptied through Remove first, so the old block is unregistered
// too. The object's name, such as "Room (4, 0, 0)", is what ChunkBlocks lists.
Slot& CullingFixture::Place(Vec3i position, const std::string& kind)
{
    Slot& slot = At(position);
    if (slot.Instance)
        Remove(position);
    slot.Module = &Kind(kind);
    SceneObject* object = mapObject->CreateChild(kind + " " + position.ToString());
    object->SetWorldPosition(map->GetWorldspacePosition(position));
    object->AddComponent<RenderHandle>();
    object->CreateChild("Detail")->AddComponent<RenderHandle>();
    slot.Instance = ObjectHandle(object);
    data->AddSlot(slot);
    return slot;
}

void CullingFixture::PlaceAll(std::initializer_list<Vec3i> positions, const std::string& kind)
{
    for (Vec3i p : positions)
        Place(p, kind);
}

void CullingFixture::Remove(Vec3i position)
{
    // As after an undone collapse: the cell is open when its block is unregistered.
    Slot& slot = At(position);
    slot.Module = nullptr;
    // Unregistered while the object still exists, so the registry can still reach it through the
    // slot; the handle is cleared last.
    data->RemoveSlot(slot);
    if (SceneObject* object = slot.Instance.Get())
        object->DestroyImmediate();
    slot.Instance = ObjectHandle();
}

RenderHandle* CullingFixture::Renderer(Vec3i position) const
{
    SceneObject* object = At(position).Instance.Get();
    return object ? object->GetComponent<RenderHandle>() : nullptr;
}

void CullingFixture::PutInRange(Chunk& chunk, bool inRange) const
{
    chunk.SetInRenderRange(inRange);
    // Erasing first keeps the chunk from being listed twice when it was in range already, as new
    // chunks are.
    std::erase(data->ChunksInRange, &chunk);
    if (inRange)
        data->ChunksInRange.push_back(&chunk);
}

void CullingFixture::Look(Vec3 position, Vec3 target) const
{
    camera->Object()->SetWorldPosition(position);
    // The two points must differ, since a zero vector gives no direction to look in.
    camera->Object()->SetWorldRotation(Quat::LookRotation(target - position));
}

// Combines the two ways of culling: rooms are hidden through the shadow mode, chunks out of range
// through inactive objects. An empty cell counts as not drawn, and the renderer on the child is
// not consulted.
bool CullingFixture::Drawn(Vec3i position) const
{
    RenderHandle* renderer = Renderer(position);
    return renderer && RendererEnabled(*renderer) && renderer->Shadows == ShadowMode::Normal &&
           renderer->Object()->ActiveInHierarchy();
}

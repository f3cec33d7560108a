#pragma once

#include "catalogue/ModuleData.h"
#include "culling/CullingData.h"
#include "engine/render/RenderHandle.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/Scene.h"
#include "world/MapBehaviour.h"

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

// What a registry holds, in comparable text: rooms as sets of positions, portals with the rooms on
// their sides (a room named by its smallest position, "-" for the outside), and the exterior
// blocks of every chunk.
struct RegistrySnapshot
{
    std::set<std::string> Rooms;
    std::set<std::string> Portals;
    std::set<std::string> ChunkBlocks;

    static RegistrySnapshot Of(const CullingData& data);
    // What a fresh registry holds once every slot of the map that has an object is registered with
    // it; the blocks keep the active flags they had. The caller holds the map lock.
    static RegistrySnapshot OfBuiltBlocks(MapBehaviour& map);
};

// Whether a renderer is enabled (the component's own flag).
bool RendererEnabled(const RenderHandle& renderer);

// A kind of block for hand-built culling fixtures: interior or not, which faces are portals and
// which are closed walls (connector 1). Faces are given in world directions (modules unturned).
struct BlockKind
{
    BlockKind(std::string name, bool interior = false, std::vector<int> portals = {},
              std::vector<int> walls = {})
        : Name(std::move(name)), Interior(interior), Portals(std::move(portals)), Walls(std::move(walls))
    {
    }

    std::string Name;
    bool Interior = false;
    std::vector<int> Portals;
    std::vector<int> Walls;
};

// A running scene with a map object (a map behaviour holding an endless map of the fixture's own
// catalogue, and its culling data) where blocks are placed and torn down by hand, as the map
// component's building step would report them, and a camera.
class CullingFixture
{
public:
    explicit CullingFixture(std::vector<BlockKind> kinds, int chunkSize = 3, Vec3 origin = {});
    ~CullingFixture();

    Scene scene{"Culling"};
    SceneObject* mapObject = nullptr;
    MapBehaviour* map = nullptr;
    CullingData* data = nullptr;
    CameraHandle* camera = nullptr;

    // The module of a kind by name.
    const Module& Kind(const std::string& name) const;
    // Collapses the cell to the kind, builds its object (a renderer on it and one on a child) and
    // registers it.
    Slot& Place(Vec3i position, const std::string& kind);
    // Places several blocks of one kind.
    void PlaceAll(std::initializer_list<Vec3i> positions, const std::string& kind);
    // Opens the cell again, unregisters its block and destroys its object.
    void Remove(Vec3i position);
    // The slot at a position.
    Slot& At(Vec3i position) const;
    // The renderer on the object of the block at position (null when none).
    RenderHandle* Renderer(Vec3i position) const;
    // Puts a chunk in or out of range as the range culling does: its flag, and its place in
    // ChunksInRange.
    void PutInRange(Chunk& chunk, bool inRange) const;
    // Places the camera at position looking at target.
    void Look(Vec3 position, Vec3 target) const;
    // Whether the block at position is drawn: its renderer enabled and not shadows-only, its
    // object active.
    bool Drawn(Vec3i position) const;

private:
    std::unique_ptr<ModuleData> catalogue;
    std::vector<BlockKind> kinds;
};

#pragma once

#include "culling/Chunk.h"
#include "culling/Portal.h"
#include "culling/Room.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "world/AddressSet.h"
#include "world/SlotRegistry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class MapBehaviour;
class Module;
class Slot;

// The registry of the built city for the culling: chunks of ChunkSize^3 slot positions with their
// exterior blocks, rooms of interior slots joined through faces that are neither portals nor
// closed walls (connector 1), one portal per face that separates a room from another room or from
// the outside, and the chunks in range. Sits on the map component's object, which initialises it
// and reports every slot it builds or tears down.
//
// What it holds depends only on the registered slots and the map's collapsed cells, not on the
// order of the reports: every report re-decides the portals on the faces it touches, and faces
// of rooms towards cells still open are decided again once those cells collapse. Main thread
// only, inside the map component's locked building step (lookups may create slots).
class CullingData : public ComponentOf<CullingData>, public SlotRegistry
{
public:
    // The three portal places of one position: the faces towards LEFT, DOWN and BACK.
    using PortalPlaces = std::array<std::shared_ptr<Portal>, 3>;
    using PortalMap = std::unordered_map<Vec3i, PortalPlaces, Vec3iHash>;

    CullingData() = default;
    // A copy of the configuration, with empty collections.
    CullingData(const CullingData& other);
    // Portals still held elsewhere are left naming no room.
    ~CullingData() override;

    // Chunk edge length in slots (configuration, at least 1; read by Initialize).
    int ChunkSize = 3;
    // The room of every registered interior slot.
    std::unordered_map<Vec3i, std::shared_ptr<Room>, Vec3iHash> RoomsByPosition;
    // The chunks made since Initialize, less those dropped: a chunk out of range that has lost
    // every block, room and portal (its blocks were released far behind the player) is dropped,
    // and made again, still out of range, when blocks come back.
    std::unordered_map<Vec3i, std::unique_ptr<Chunk>, Vec3iHash> Chunks;
    // The chunks in range: every new chunk is appended; the range culling trims and refills it.
    std::vector<Chunk*> ChunksInRange;
    // Whether rooms made while the scene runs start hidden, for the occlusion culling to show what
    // is seen. The occlusion culling clears it while it is switched off, when nothing would.
    bool HideNewRooms = true;

    // Forgets every chunk, room and portal (no scene object or renderer is touched) and works for
    // map from now on. A ChunkSize below 1 is a configuration error: logged, and 1 is used.
    void Initialize(MapBehaviour& map) override;
    // Whether Initialize ran and the map behaviour still has its map.
    bool Initialized() const;
    // The map behaviour given to Initialize, or null.
    MapBehaviour* GetMapBehaviour() const;
    // The chunk edge length in use (ChunkSize as read by Initialize).
    int EffectiveChunkSize() const { return chunkSize; }

    // The chunk address of a slot position: each coordinate divided by the chunk size, rounded
    // down (-1 lies in chunk -1).
    Vec3i GetChunkAddress(Vec3i position) const;
    // World centre of a chunk: the middle of its slots.
    Vec3 GetChunkCenter(Vec3i chunkAddress) const;
    // World centre of a slot position in the map's grid frame (the world origin before Initialize).
    Vec3 GetWorldspacePosition(Vec3i position) const;
    // The slot position of a world point in the map's grid frame.
    Vec3i GetMapPosition(Vec3 worldPosition) const;
    // Height of the map in slots (6 before Initialize).
    int MapHeight() const;
    // The chunk of a slot position, made (and put in range) if missing.
    Chunk& getChunkFromPosition(Vec3i position);
    // The room of a registered interior slot position, or none.
    std::shared_ptr<Room> GetRoom(Vec3i position) const;
    // The portals by the position they are keyed by.
    const PortalMap& PortalsByPosition() const { return portalsByPosition; }
    // Positions waiting to be registered again.
    const std::unordered_set<Vec3i, Vec3iHash>& OutdatedSlots() const { return outdatedSlots; }

    // Registers a built slot: an exterior block joins its chunk, an interior block joins or makes
    // a room (merging rooms it touches) and gets its portals. A slot that is not collapsed or has
    // no object is ignored; a position already registered is unregistered first. Before
    // Initialize nothing happens (one error logged).
    void AddSlot(Slot& slot) override;
    // Unregisters a slot before its object goes: its block leaves its chunk; its room is
    // dissolved, with the room's portals, and the room's other slots wait to be registered again.
    // Chunks left empty and out of range are dropped.
    void RemoveSlot(Slot& slot) override;
    // Unregisters several slots whose objects go together (a released chunk), ending where
    // removing them one by one ends, at a cost in proportion to the slots and the rooms they
    // dissolve: every slot leaves first, then only the faces towards what stays are decided
    // again, and the portals between leaving slots simply go.
    void RemoveSlots(std::span<Slot* const> slots) override;
    // Chunks dropped out of range come back in range when made again (the range culling is off).
    void ForgetDroppedChunks();
    // The addresses of the chunks dropped out of range.
    const AddressSet& DroppedChunks() const { return droppedChunks; }
    // Registers again the slots of dissolved rooms that are still collapsed.
    void ClearOutdatedSlots() override;

    // Checks the registry's invariants and returns what is wrong (empty when all hold): every
    // registered block is in exactly one place (an exterior block in its chunk's blocks, an
    // interior one in one room, listed by a chunk that exists), every chunk's blocks and rooms
    // are registered ones, every portal is listed in the chunks of both its positions and names
    // the rooms registered there, which list it, and ChunksInRange holds exactly the chunks whose
    // range flag is set, each once. Costs in proportion to the registry.
    std::vector<std::string> Validate() const;
    // Registries up to this many blocks are validated after every change while the self-checks
    // run (DebugChecks); larger ones after every building step's ClearOutdatedSlots and every
    // RemoveSlots.
    static constexpr size_t VALIDATE_EVERY_CHANGE_UP_TO = 2000;

    static void DeclareFields(FieldList<CullingData>& fields);

private:
    // With the self-checks on, validates after a change (see VALIDATE_EVERY_CHANGE_UP_TO) and
    // reports what is wrong through DebugChecks::Fail.
    void checkInvariants(const char* after, bool always);
    bool ready();
    // The room registered at position, or null, without sharing it.
    Room* roomAt(Vec3i position) const;
    // Clears the room links of every stored portal, before the rooms go all at once.
    void unlinkPortals();
    Chunk& getChunk(Vec3i chunkAddress);
    std::shared_ptr<Portal> getPortal(Vec3i position, int direction);
    void addPortalToChunks(const std::shared_ptr<Portal>& portal);
    std::shared_ptr<Room> mergeRooms(const std::shared_ptr<Room>& room1, const std::shared_ptr<Room>& room2);
    void removePortal(const std::shared_ptr<Portal>& portal);
    // Lets go of the portal at places' axis as removePortal does, except that it stays in its
    // chunks' lists, which RemoveSlots prunes once at its end (see releasedPortals).
    void releasePortal(PortalMap::iterator places, int axis);
    // The rooms on the portal's sides and the chunks of its positions list their openings again
    // at their next pass.
    void outdateOpenings(const Portal& portal);
    void removeRoom(const Room& room);
    void removeSlot(Slot& slot);
    void dropEmptyChunks();
    void addInterior(Slot& slot, SceneObject& instance, Chunk& chunk);
    // Creates, updates or removes the portal on face direction of position, as the registered
    // slots on both sides and the map's cells require.
    void refreshFace(Vec3i position, int direction);
    // The same, with the modules registered at position and across the face (or null) already
    // looked up.
    void refreshFace(Vec3i position, int direction, const Module* here, const Module* there);
    // Whether the slot registered at position with module (null: none) requires a portal on its
    // face direction, towards neighbor (the module registered across the face, or null).
    bool sideNeedsPortal(Vec3i position, int direction, const Module* module, const Module* neighbor);
    const Module* registeredModule(Vec3i position) const;
    void resolvePendingFaces();

    ComponentHandle<::MapBehaviour> mapBehaviour;
    bool initialized = false;
    bool reportedNotReady = false;
    int chunkSize = 3;
    PortalMap portalsByPosition;
    std::unordered_set<Vec3i, Vec3iHash> outdatedSlots;
    // The module of every registered slot.
    std::unordered_map<Vec3i, const Module*, Vec3iHash> blocks;
    // Interior faces (a bit per direction) towards cells that were still open when decided.
    std::unordered_map<Vec3i, uint8_t, Vec3iHash> pendingFaces;
    std::vector<std::pair<Vec3i, uint8_t>> pendingCopy;
    // A bit per dropped chunk: a long flight drops every chunk behind it.
    AddressSet droppedChunks;
    // Chunks that may have lost their last content in the removal under way.
    std::vector<Vec3i> touchedChunks;
    // Reused by ClearOutdatedSlots and RemoveSlots.
    std::vector<Vec3i> outdatedCopy;
    std::vector<Vec3i> leavingPositions;
    std::vector<Vec3i> unregistered;
    std::vector<std::shared_ptr<Room>> dissolved;
    // Portals let go of by RemoveSlots, held until the chunks in prunedChunks have dropped them.
    std::vector<std::shared_ptr<Portal>> releasedPortals;
    std::vector<Chunk*> prunedChunks;
};

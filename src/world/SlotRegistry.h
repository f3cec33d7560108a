#pragma once

#include <span>

class MapBehaviour;
class Slot;

// The registry of built slots that sits on the map component's object (the culling data).
// Main thread only, always inside the map component's locked building step or start-up build.
class SlotRegistry
{
public:
    virtual ~SlotRegistry() = default;
    virtual void Initialize(MapBehaviour& map) = 0; // fresh, empty collections for this map
    virtual void AddSlot(Slot& slot) = 0;           // a built slot (its Instance set)
    virtual void RemoveSlot(Slot& slot) = 0;        // before its object is destroyed or rebuilt
    // Several registered slots whose objects go together (a released chunk); by default one by one.
    virtual void RemoveSlots(std::span<Slot* const> slots)
    {
        for (Slot* slot : slots)
            RemoveSlot(*slot);
    }
    virtual void ClearOutdatedSlots() = 0; // re-register slots of dissolved rooms
};

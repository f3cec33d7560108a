#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class Component;

// A scene's lists of live components by type, for the types that ask to be indexed (they declare
// `using IndexedAs = TheirType;`, which their subclasses inherit, so a subclass is listed with
// its base). Components join when they become live and leave when they stop being live, so
// whoever needs every live renderer or interface element of a scene never walks the scene
// graph. A list keeps its members in the order they first became live, also when one leaves and
// comes back (a block switched off and on by the range culling keeps its place), which is scene
// order for a scene loaded at once and for objects appended as they are made. Leaving leaves a
// hole and a return goes to the end; the next walk of that list closes the holes and restores the
// order first. Main thread only.
class ComponentIndex
{
public:
    // The id of an indexed type, assigned on first use.
    template <class T> static uint32_t TypeId()
    {
        static const uint32_t id = nextTypeId++;
        return id;
    }

    ComponentIndex() = default;
    ComponentIndex(const ComponentIndex&) = delete;
    ComponentIndex& operator=(const ComponentIndex&) = delete;
    // Components still listed are told that their list is gone.
    ~ComponentIndex();

    // Adds a component that just became live to its type's list; nothing for a type that is not
    // indexed. It must not be listed already. A list that is mostly holes and not being walked is
    // tidied first, so a list nobody walks (no renderer draws) stays as long as its members.
    void Join(Component& component);
    // Takes a component out of its list (no effect when it is in none).
    void Leave(Component& component);

    // Calls f(component) for every live component of the type, in the order they became live.
    // Components that leave during the walk are skipped; ones that join wait for the next walk.
    template <class F> void ForEach(uint32_t typeId, F&& f)
    {
        if (typeId >= lists.size())
            return;
        if (lists[typeId].Walking == 0)
            tidy(typeId);
        WalkGuard guard{lists[typeId]};
        const size_t count = lists[typeId].Items.size();
        // Read by index: a component that joins during the walk may move the entries.
        for (size_t i = 0; i < count; i++)
            if (Component* component = lists[typeId].Items[i])
                f(*component);
    }
    // Entries of the type's list, holes included (tests, diagnostics).
    size_t Entries(uint32_t typeId) const { return typeId < lists.size() ? lists[typeId].Items.size() : 0; }
    // Live components of the type (tests, diagnostics).
    size_t Count(uint32_t typeId) const
    {
        return typeId < lists.size() ? lists[typeId].Items.size() - lists[typeId].Holes : 0;
    }

    // The first broken invariant, or "": every entry is a live component of this index, under
    // its own type, that knows its place (so none appears twice); the holes are counted right, and a list not
    // marked out of order is in the order its members first became live. Costs a walk of every list.
    std::string Validate() const;

private:
    friend class SceneProbe; // tests that break the index on purpose
    struct List
    {
        std::vector<Component*> Items;
        size_t Holes = 0;
        // Set when a member joined behind one that first became live after it.
        bool OutOfOrder = false;
        // The latest first-join order appended.
        uint64_t LastOrder = 0;
        // Walks in progress: the list is compacted only when none is.
        int Walking = 0;
    };
    struct WalkGuard
    {
        List& Walked;
        explicit WalkGuard(List& list) : Walked(list) { Walked.Walking++; }
        ~WalkGuard() { Walked.Walking--; }
        WalkGuard(const WalkGuard&) = delete;
        WalkGuard& operator=(const WalkGuard&) = delete;
    };
    // Closes the holes and puts the members back in the order they first became live.
    void tidy(uint32_t typeId);
    // Holes a list may gather before a join tidies it (when they are also half of it).
    static constexpr size_t TIDY_HOLES = 64;

    static inline uint32_t nextTypeId = 0;
    // Hands out the order in which components first became live, across all scenes.
    static inline uint64_t nextJoinOrder = 1;
    // A deque: lists added for a new type during a walk leave the walked list in place.
    std::deque<List> lists;
};

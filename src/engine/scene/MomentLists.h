#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Component;

// The moments the frame loop calls through lists. Start is listed for every component that has
// not started yet; the other lists hold only components whose type implements the moment.
enum class Moment : uint8_t
{
    Start = 0,
    FixedUpdate = 1,
    Update = 2,
    LateUpdate = 3,
};
constexpr size_t MOMENT_COUNT = 4;

// A scene's per-moment lists of live components, each in the order its members became live.
// Components join when they become live and leave when they stop being live; leaving leaves a
// hole that the list's next pass closes before it begins, so a pass never walks the scene graph
// and never looks at components that do not implement its moment. Main thread only.
class MomentLists
{
public:
    MomentLists() = default;
    MomentLists(const MomentLists&) = delete;
    MomentLists& operator=(const MomentLists&) = delete;
    // Components still listed are told that their lists are gone.
    ~MomentLists();

    // Adds a component that just became live to the lists of its moments, and to the start list
    // while it has not started. It must not be listed already.
    void Join(Component& component);
    // Takes a component out of every list it is in (no effect when it is in none).
    void Leave(Component& component);
    // Takes a component out of the start list only.
    void LeaveStart(Component& component);

    // Closes the holes of one list; never while a pass walks that list.
    void Compact(Moment moment);
    // Entries of a list now, holes included: a pass visits the first Size entries it saw.
    size_t Size(Moment moment) const { return lists[index(moment)].Items.size(); }
    // The entry at i, or null for a hole.
    Component* At(Moment moment, size_t i) const { return lists[index(moment)].Items[i]; }
    // Live components in a list (tests, diagnostics).
    size_t Count(Moment moment) const
    {
        const List& list = lists[index(moment)];
        return list.Items.size() - list.Holes;
    }
    // The first broken invariant, or "": every entry is a live component of these lists that knows
    // its place in it (so none appears twice), implements the list's moment (or, in the start list, has not
    // started), and the holes are counted right. Costs a walk of every list.
    std::string Validate() const;

private:
    friend class SceneProbe; // tests that break the lists on purpose
    struct List
    {
        std::vector<Component*> Items;
        size_t Holes = 0;
    };
    static size_t index(Moment moment) { return static_cast<size_t>(moment); }
    void add(Component& component, Moment moment);
    void remove(Component& component, Moment moment);

    std::array<List, MOMENT_COUNT> lists;
};

/*
 * Keeps one list of live components per indexed type, ordered by when each first joined. Join
 * appends and Leave blanks the slot, and both record list and slot in the component itself, so
 * leaving needs no search. Blank slots and misplaced entries pile up until tidy compacts and sorts
 * the list. Validate checks that the lists and the components' own records agree.
 */
#include "engine/scene/ComponentIndex.h"

#include "engine/scene/Component.h"

#include <algorithm>
#include <cassert>
#include <string>

ComponentIndex::~ComponentIndex()
{
    // Components may outlive the index; their destructor calls Leave through indexedIn, which must
    // not dangle.
    for (List& list : lists)
        for (Component* component : list.Items)
            if (component)
            {
                component->indexedIn = nullptr;
                component->indexSlot = Component::NO_SLOT;
            }
}

void ComponentIndex::Join(Component& component)
{
    uint32_t typeId = component.indexedType();
    if (typeId == Component::NO_SLOT)
        return;
    assert(!component.indexedIn);
    if (typeId >= lists.size())
        lists.resize(typeId + 1);
    List& list = lists[typeId];
    // Tidying moves entries, so it waits until no walk is under way. Of 100 entries, 50 holes are
    // not enough (100 > 100 fails) but 51 are, if that also exceeds TIDY_HOLES.
    if (list.Walking == 0 && list.Holes > TIDY_HOLES && 2 * list.Holes > list.Items.size())
        tidy(typeId);
    if (component.joinOrder == 0)
        component.joinOrder = nextJoinOrder++;
    // A component keeps its first number when it rejoins. If A (1) leaves and returns after B (2),
    // 1 < 2 marks the list for sorting.
    if (component.joinOrder < list.LastOrder)
        list.OutOfOrder = true;
    list.LastOrder = std::max(list.LastOrder, component.joinOrder);
    component.indexedIn = this;
    component.indexSlot = static_cast<uint32_t>(list.Items.size());
    list.Items.push_back(&component);
}

void ComponentIndex::Leave(Component& component)
{
    // Also covers types without an index, whose NO_SLOT id must not reach lists.
    if (component.indexedIn != this)
        return;
    List& list = lists[component.indexedType()];
    assert(component.indexSlot < list.Items.size() && list.Items[component.indexSlot] == &component);
    // A hole rather than an erase: a walk may be going through this list right now.
    list.Items[component.indexSlot] = nullptr;
    list.Holes++;
    component.indexedIn = nullptr;
    component.indexSlot = Component::NO_SLOT;
}

void ComponentIndex::tidy(uint32_t typeId)
{
    List& list = lists[typeId];
    if (list.Holes == 0 && !list.OutOfOrder)
        return;
    // Holes go first, since the sort dereferences every entry.
    std::erase(list.Items, nullptr);
    if (list.OutOfOrder)
        std::sort(list.Items.begin(), list.Items.end(),
                  [](const Component* a, const Component* b) { return a->joinOrder < b->joinOrder; });
    // Entries have moved: in [A, null, B], B goes from slot 2 to 1, and Leave relies on that
    // number.
    for (size_t i = 0; i < list.Items.size(); i++)
        list.Items[i]->indexSlot = static_cast<uint32_t>(i);
    list.Holes = 0;
    list.OutOfOrder = false;
}

// Returns the first mismatch found as text, or an empty string when everything agrees.
std::string ComponentIndex::Validate() const
{
    for (size_t t = 0; t < lists.size(); t++)
    {
        const List& list = lists[t];
        // Names are made only for a fault: the lists are walked at the end of every checked frame.
        auto where = [&]
        {
            return "the list of indexed type " + std::to_string(t);
        };
        size_t holes = 0;
        uint64_t lastOrder = 0;
        for (size_t i = 0; i < list.Items.size(); i++)
        {
            const Component* component = list.Items[i];
            if (!component)
            {
                holes++;
                continue;
            }
            auto entry = [&]
            {
                return where() + " entry " + std::to_string(i);
            };
            if (component->indexedIn != this || component->indexedType() != t)
                return entry() + " belongs to another list";
            if (component->indexSlot != i)
                return entry() + " believes it is at " + std::to_string(component->indexSlot);
            if (!component->live)
                return entry() + " is not live";
            // Disorder is allowed while the list is flagged, as the next tidy sorts it.
            if (!list.OutOfOrder && component->joinOrder < lastOrder)
                return entry() + " is out of order but the list is not marked so";
            lastOrder = std::max(lastOrder, component->joinOrder);
        }
        if (holes != list.Holes)
            return where() + " has " + std::to_string(holes) + " holes but counts " +
                   std::to_string(list.Holes);
    }
    return {};
}

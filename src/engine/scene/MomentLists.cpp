/*
 * Keeps one list of components per moment (start, fixed update, update, late update), so that a
 * pass visits just the components concerned. Each component stores its slot in every list, which
 * lets it leave without a search. Leaving only empties the slot; Compact later closes the gaps and
 * renumbers the slots, keeping the order.
 */
#include "engine/scene/MomentLists.h"

#include "engine/scene/Component.h"

#include <cassert>
#include <string>

// Components may outlive the lists. Clearing their back pointer makes a later Leave return at once
// instead of reaching into freed memory.
MomentLists::~MomentLists()
{
    for (List& list : lists)
        for (Component* component : list.Items)
            if (component)
            {
                component->listedIn = nullptr;
                component->momentSlots.fill(Component::NO_SLOT);
            }
}

void MomentLists::Join(Component& component)
{
    assert(!component.listedIn);
    component.listedIn = this;
    // A component that rejoins after it has started is not queued for Start a second time.
    if (!component.started)
        add(component, Moment::Start);
    unsigned implemented = component.implementedMoments();
    for (Moment moment : {Moment::FixedUpdate, Moment::Update, Moment::LateUpdate})
        if (implemented & Component::momentBit(moment))
            add(component, moment);
}

void MomentLists::Leave(Component& component)
{
    if (component.listedIn != this)
        return;
    for (size_t m = 0; m < MOMENT_COUNT; m++)
        remove(component, static_cast<Moment>(m));
    component.listedIn = nullptr;
}

// Takes the component out of the start list alone; its other moments stay listed. Validate reports
// a component that is marked started but still listed there.
void MomentLists::LeaveStart(Component& component)
{
    if (component.listedIn == this)
        remove(component, Moment::Start);
}

void MomentLists::add(Component& component, Moment moment)
{
    List& list = lists[index(moment)];
    // The slot is the index the push below fills. That push may move the array, which iterators
    // held by a walk would not survive.
    component.momentSlots[index(moment)] = static_cast<uint32_t>(list.Items.size());
    list.Items.push_back(&component);
}

void MomentLists::remove(Component& component, Moment moment)
{
    uint32_t& slot = component.momentSlots[index(moment)];
    if (slot == Component::NO_SLOT)
        return;
    List& list = lists[index(moment)];
    assert(slot < list.Items.size() && list.Items[slot] == &component);
    // A hole rather than an erase: a pass may be walking this list right now.
    list.Items[slot] = nullptr;
    list.Holes++;
    slot = Component::NO_SLOT;
}

void MomentLists::Compact(Moment moment)
{
    List& list = lists[index(moment)];
    if (list.Holes == 0)
        return;
    size_t kept = 0;
    // Must not run during a walk of this list, since entries shift. Writing in place works because
    // kept never passes the entry being read: [A, null, C] becomes [A, C], C's slot goes from 2 to
    // 1, and the size drops to 2.
    for (Component* component : list.Items)
        if (component)
        {
            component->momentSlots[index(moment)] = static_cast<uint32_t>(kept);
            list.Items[kept++] = component;
        }
    list.Items.resize(kept);
    list.Holes = 0;
}

std::string MomentLists::Validate() const
{
    // Indexed by the moment's number, so the names must stay in the order of Moment.
    static constexpr const char* NAMES[MOMENT_COUNT] = {"start", "fixed-update", "update", "late-update"};
    for (size_t m = 0; m < MOMENT_COUNT; m++)
    {
        const List& list = lists[m];
        // Names are made only for a fault: the lists are walked at the end of every checked frame.
        auto where = [&]
        {
            return std::string("the ") + NAMES[m] + " list";
        };
        size_t holes = 0;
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
            if (component->listedIn != this)
                return entry() + " belongs to other lists";
            // This also rules out duplicates: a component at entries 1 and 4 can match only one of
            // them.
            if (component->momentSlots[m] != i)
                return entry() + " believes it is at " + std::to_string(component->momentSlots[m]);
            if (!component->live)
                return entry() + " is not live";
            const bool belongs =
                m == index(Moment::Start)
                    ? !component->started
                    : (component->implementedMoments() & Component::momentBit(static_cast<Moment>(m))) != 0;
            if (!belongs)
                return entry() + (m == index(Moment::Start) ? " has started already"
                                                            : " does not implement the moment");
        }
        // The count matters because Compact trusts it: at 0 it returns early and would leave real
        // holes in place.
        if (holes != list.Holes)
            return where() + " has " + std::to_string(holes) + " holes but counts " +
                   std::to_string(list.Holes);
    }
    return {};
}

/*
 * Checks a map after a solver run by working out its rules again from the slots and the catalogue.
 * The checks return text instead of asserting, and stop at the first violation. On an endless map
 * they look only at neighbours that already exist, so that checking does not add slots to the map
 * being walked. CheckAll joins the three and reports the first failure in their order.
 */
#include "SolverInvariants.h"

#include "catalogue/Module.h"
#include "catalogue/ModuleData.h"
#include "catalogue/Orientations.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"

#include <fmt/format.h>
#include <vector>

namespace SolverInvariants
{
namespace
{
// The slot next to s in direction d without creating one.
Slot* peekNeighbour(AbstractMap& map, InfiniteMap* endless, Slot& s, int d)
{
    // GetSlot is reached only for an initialized position when endless is given. A caller with an
    // InfiniteMap therefore has to pass it, since this function does not find out the map's type
    // itself.
    Vec3i p = s.Position + Orientations::Direction()[d];
    if (endless && !endless->IsSlotInitialized(p))
        return nullptr;
    return map.GetSlot(p);
}
} // namespace

std::string CheckLegalNeighbours(AbstractMap& map)
{
    for (Slot* s : map.GetAllSlots())
    {
        if (!s->Collapsed())
            continue;
        for (int d = 0; d < 6; d++)
        {
            Vec3i p = s->Position + Orientations::Direction()[d];
            InfiniteMap* endless = dynamic_cast<InfiniteMap*>(&map);
            if (endless && !endless->IsSlotInitialized(p))
                continue;
            Slot* t = map.GetSlot(p);
            if (!t || !t->Collapsed())
                continue;
            const Module& a = *s->Module;
            const Module& b = *t->Module;
            // Each set is tested separately, so a catalogue whose neighbour sets disagree between
            // the two directions is caught as well.
            if (!a.PossibleNeighbors[d].Contains(b) ||
                !b.PossibleNeighbors[Orientations::Opposite(d)].Contains(a))
                return fmt::format("{} at {} and {} at {} (direction {}) are not allowed neighbours", a.Name,
                                   s->Position.ToString(), b.Name, t->Position.ToString(), d);
        }
    }
    return {};
}

std::string CheckSupportCounts(AbstractMap& map, InfiniteMap* endless)
{
    const auto catalogue = map.Catalogue();
    const int n = static_cast<int>(catalogue.size());
    std::vector<int> expected(n);
    for (Slot* s : map.GetAllSlots())
    {
        if (s->Collapsed() || s->Forgotten())
            continue;
        for (int d = 0; d < 6; d++)
        {
            std::fill(expected.begin(), expected.end(), 0);
            // Adds one for each module that the neighbour's candidate allows on the side facing s.
            // If two candidates both allow module 2, expected[2] ends at 2.
            auto count = [&](const Module& neighbour)
            {
                for (const Module* m : neighbour.PossibleNeighborsArray[Orientations::Opposite(d)])
                    expected[m->Index]++;
            };
            Slot* t = peekNeighbour(map, endless, *s, d);
            Vec3i p = s->Position + Orientations::Direction()[d];
            // A forgotten neighbour is counted by its one Module, not by a candidate set. A
            // missing one inside the layers counts as the default slot of its height; with Height
            // 6, y = -1 or y = 6 counts the whole catalogue instead.
            if (t && t->Forgotten())
                count(*t->Module);
            else if (t)
                for (const Module& m : t->Modules())
                    count(m);
            else if (endless && p.y >= 0 && p.y < endless->Height)
                for (const Module& m : endless->GetDefaultSlot(p.y)->Modules())
                    count(m);
            else
                for (const Module& m : catalogue)
                    count(m);
            // The recount is filled by Module::Index and read by catalogue position, so the two
            // must agree.
            for (int k = 0; k < n; k++)
                if (s->ModuleHealth(d, k) != expected[k])
                    return fmt::format("slot {} direction {} module {}: count {}, recount {}",
                                       s->Position.ToString(), d, catalogue[k].Name, s->ModuleHealth(d, k),
                                       expected[k]);
        }
    }
    return {};
}

std::string CheckBookkeeping(AbstractMap& map)
{
    if (map.History().Count() > AbstractMap::HISTORY_SIZE)
        return fmt::format("history holds {} entries", map.History().Count());
    if (map.RemovalQueue().Any())
        return "the removal queue is not empty after the run";
    // An empty candidate set means a contradiction was left behind; forgotten slots are exempt.
    for (Slot* s : map.GetAllSlots())
        if (!s->Forgotten() && s->Modules().Empty())
            return fmt::format("slot {} has no candidates", s->Position.ToString());
    return {};
}

std::string CheckAll(AbstractMap& map, InfiniteMap* endless)
{
    // The braced list runs all three checks before the loop starts, even when the first one fails.
    for (std::string result :
         {CheckLegalNeighbours(map), CheckSupportCounts(map, endless), CheckBookkeeping(map)})
        if (!result.empty())
            return result;
    return {};
}
} // namespace SolverInvariants

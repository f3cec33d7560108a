/*
 * Flood-fills groups of hanging blocks. Count scans every slot above the bottom layer, and a
 * hanging block not yet seen starts a fill that moves only sideways, so a span stays in one layer.
 * The result maps span size to number of spans, and Longest relies on that map being sorted.
 */
#include "WalkwaySpans.h"

#include "catalogue/BlockPalette.h"
#include "catalogue/Module.h"
#include "solver/AbstractMap.h"
#include "solver/Slot.h"

#include <set>
#include <vector>

namespace
{
// Offsets by direction index: left, down, back, right, up, forward.
const Vec3i STEP[6] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

bool built(const Slot* slot)
{
    // Tested in this order so that Module is read only on a slot that exists and has collapsed.
    return slot && slot->Collapsed() && slot->Module->Prototype->Spawn;
}

bool inside(Vec3i p, Vec3i lo, Vec3i hi)
{
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}
} // namespace

std::map<int, int> WalkwaySpans::Count(AbstractMap& map, Vec3i lo, Vec3i hi)
{
    auto hanging = [&](Vec3i p)
    {
        // The bottom layer is left out, and the bounds also stop the fill at the region's edge.
        if (!inside(p, lo, hi) || p.y <= lo.y)
            return false;
        Slot* slot = map.GetSlot(p);
        if (!built(slot) || BlockPalette::Paints(*slot->Module->Prototype))
            return false;
        Slot* below = map.GetSlot(p + STEP[1]);
        // A missing or uncollapsed slot below is unknown, not air, so the block does not count as
        // hanging.
        return below && below->Collapsed() && !built(below);
    };
    std::map<int, int> spans;
    std::set<std::tuple<int, int, int>> seen;
    for (int x = lo.x; x <= hi.x; x++)
        for (int y = lo.y + 1; y <= hi.y; y++)
            for (int z = lo.z; z <= hi.z; z++)
            {
                const Vec3i start{x, y, z};
                if (seen.count({x, y, z}) || !hanging(start))
                    continue;
                int size = 0;
                std::vector<Vec3i> open{start};
                // Marked on push, so a block reached from two neighbours is counted once.
                seen.insert({x, y, z});
                while (!open.empty())
                {
                    const Vec3i p = open.back();
                    open.pop_back();
                    size++;
                    const Module& here = *map.GetSlot(p)->Module;
                    for (int d : {0, 2, 3, 5})
                    {
                        const Vec3i q = p + STEP[d];
                        if (seen.count({q.x, q.y, q.z}) || !hanging(q))
                            continue;
                        const Module& there = *map.GetSlot(q)->Module;
                        const FaceDetails& a = here.GetFace(d);
                        // The opposite face: 0 (left) gives 3 (right), 5 (forward) gives 2 (back).
                        const FaceDetails& b = there.GetFace((d + 3) % 6);
                        // A neighbour that fails here stays unseen and can still join from another
                        // side or start its own span.
                        if (a.Walkable && b.Walkable && a.Connector != 0)
                        {
                            seen.insert({q.x, q.y, q.z});
                            open.push_back(q);
                        }
                    }
                }
                spans[size]++;
            }
    return spans;
}

int WalkwaySpans::Longest(const std::map<int, int>& spans)
{
    return spans.empty() ? 0 : spans.rbegin()->first;
}

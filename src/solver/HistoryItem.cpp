#include "solver/HistoryItem.h"

ModuleSet& HistoryItem::RemovedAt(Vec3i position)
{
    auto [found, inserted] = positions.try_emplace(position, removed.size());
    if (inserted)
        removed.emplace_back(position, ModuleSet());
    return removed[found->second].second;
}

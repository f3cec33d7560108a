#include "catalogue/ModuleData.h"

#include "engine/SceneObject.h"

namespace
{
std::span<const Module> current;
} // namespace

ModuleData::~ModuleData()
{
    if (IsCurrent())
        current = {};
}

std::span<const Module> ModuleData::Current() { return current; }

bool ModuleData::IsCurrent() const { return !Modules.empty() && current.data() == Modules.data(); }

void ModuleData::AfterLoad()
{
    current = std::span<const Module>(Modules);
    for (Module& module : Modules)
        for (int d = 0; d < 6; d++)
            module.PossibleNeighborsArray[d] = module.PossibleNeighbors[d].ToVector();
}

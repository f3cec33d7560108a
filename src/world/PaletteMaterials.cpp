/*
 * Builds the materials of all palette indices together on the first call and keeps them in a
 * function-local static array, so later calls only index it. The returned reference points into
 * that array and stays valid until the program's statics are destroyed.
 */
#include "world/PaletteMaterials.h"

#include "catalogue/BlockPalette.h"
#include "engine/render/Material.h"

#include <array>
#include <cassert>
#include <string>

const std::shared_ptr<Material>& PaletteMaterials::For(int index)
{
    static const std::array<std::shared_ptr<Material>, BlockPalette::COUNT> materials = []
    {
        std::array<std::shared_ptr<Material>, BlockPalette::COUNT> made;
        for (int i = 0; i < BlockPalette::COUNT; i++)
        {
            made[static_cast<size_t>(i)] = std::make_shared<Material>("Palette " + std::to_string(i));
            made[static_cast<size_t>(i)]->SetColor("_Color", BlockPalette::Tint(i));
        }
        return made;
    }();
    assert(index >= 0 && index < BlockPalette::COUNT);
    return materials[static_cast<size_t>(index)];
}

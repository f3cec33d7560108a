#pragma once

#include <memory>

class Material;

// The renderer's side of the city's colour schemes: one shared material per scheme of
// BlockPalette, coloured by its tint. Main thread only.
class PaletteMaterials
{
public:
    // The material of scheme index (0 .. BlockPalette::COUNT - 1), made on first use.
    static const std::shared_ptr<Material>& For(int index);
};

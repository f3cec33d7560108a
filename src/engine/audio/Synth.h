#pragma once

#include "engine/audio/SoundClip.h"

#include <nlohmann/json.hpp>
#include <string>

// Makes sounds from recipes: layers of oscillators (sine, square, saw, triangle) and noise, each
// with a pitch sweep or a sequence of notes, an attack-hold-release envelope, a tremolo and a
// state-variable filter whose cutoff sweeps; a clip marked as a loop has its end folded into its
// start so it repeats without a seam. The recipe format is in docs/scene-format.md. The result
// depends only on the recipe (noise is seeded). Any thread.
class Synth
{
public:
    // Renders one recipe as clip name; throws JsonError "<label>: clip \"<name>\": field ...: what"
    // for a recipe that is not one.
    static SoundClip Render(const std::string& name, const nlohmann::ordered_json& recipe,
                            const std::string& label);
};

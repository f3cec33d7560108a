/*
 * Assembles the overlay text from the scene's map component and from the optional generator and
 * inspector on the same object, leaving out the part of whichever is absent.
 */
#include "world/CityStatus.h"

#include "engine/scene/Scene.h"
#include "world/GenerateMapNearPlayer.h"
#include "world/MapBehaviour.h"
#include "world/SlotInspector.h"

#include <fmt/format.h>

std::string CityStatus::Describe(const Scene& scene)
{
    MapBehaviour* map = scene.FindObjectOfType<MapBehaviour>();
    if (!map)
        return "";
    std::string text;
    if (auto* generator = map->Object()->GetComponent<GenerateMapNearPlayer>())
    {
        // A copy, as the generator thread may append meanwhile; 0.0125 s shows as 12.5 ms, and an
        // empty list as 0.0.
        std::vector<double> seconds = generator->ChunkSeconds();
        text +=
            fmt::format("chunks {}/{} {} {:.1f} ms  ", generator->ChunksBuilt(), generator->ChunksGenerated(),
                        GenerateMapNearPlayer::StateName(generator->GetState()),
                        seconds.empty() ? 0.0 : seconds.back() * 1000.0);
    }
    text += fmt::format("blocks {}  queue {}", map->BuiltCount(), map->LastQueueLength());
    if (auto* inspector = map->Object()->GetComponent<SlotInspector>())
    {
        // The line break comes with the text, so an empty description leaves no blank line.
        std::string look = inspector->DescribeScreenCentre();
        if (!look.empty())
            text += "\n" + look;
    }
    return text;
}

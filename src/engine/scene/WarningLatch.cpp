/*
 * Logs one line per latch: raised is set before logging and stays set, so later messages are
 * dropped even if they differ.
 */
#include "engine/scene/WarningLatch.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

#include <string>

void WarningLatch::Warn(const SceneObject* object, std::string_view message)
{
    if (raised)
        return;
    raised = true;
    std::string where = object ? object->GetPath() : std::string("(no object)");
    Log::Warning(where + ": " + std::string(message));
}

#pragma once

#include <string_view>

class SceneObject;

// Reports a fault of a component's configuration once: the first Warn logs a warning naming the
// object, later calls are silent, so a missing piece found every frame does not flood the log.
// Main thread only.
class WarningLatch
{
public:
    // Logs "<object path>: <message>" as a warning the first time; does nothing afterwards.
    void Warn(const SceneObject* object, std::string_view message);
    // Whether a warning was logged.
    bool Raised() const { return raised; }

private:
    bool raised = false;
};

#pragma once

#include "engine/input/InputSource.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A timeline of input for headless runs and tests (format in docs/scene-format.md): axis values,
// key presses and releases, mouse motion, controller axes, pointer clicks at screen positions,
// clicks on user-interface buttons by name, the pointer held as by a finger, fingers of a touch
// screen landing, moving and lifting by id, and the end of the run. Each event
// happens at a frame number or at a time in seconds of real time (the first frame starting at or after it).
class InputScript : public InputSource
{
public:
    struct Event
    {
        std::optional<long> Frame;
        std::optional<double> Time;
        enum class Kind
        {
            Axis,
            KeyDown,
            KeyUp,
            Press,
            Mouse,
            Pointer,
            Click,
            ClickButton,
            Controller,
            Touch,
            FingerDown,
            FingerMove,
            FingerUp,
            Quit,
        } Type = Kind::Quit;
        std::string Name;
        int Key = 0;
        // Axis value (none releases the axis to its bindings), controller reading, positions.
        std::optional<float> Value;
        Vec2 Position;
        // Controller axis index, finger id.
        long long Index = 0;
    };

    // Reads a script file; throws SceneError naming the file, the event and the field.
    static InputScript Load(const std::filesystem::path& file);
    // Builds a script from the text of a script file; file names the source in error messages.
    // Throws SceneError like Load.
    static InputScript Parse(std::string_view text, const std::string& file);

    void Poll(long frame, double time, InputFrame& state) override;

    // The events in file order.
    std::vector<Event> Events;

private:
    std::vector<bool> done;
};

/*
 * Converts controller button indices to names and back through one table, in which a name's
 * position is its index, so the table must keep the order of the header's constants.
 */
#include "engine/input/ControllerButton.h"

#include <array>

namespace
{
constexpr std::array<std::string_view, ControllerButton::COUNT> NAMES = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "left stick",
    "right stick",
    "left shoulder",
    "right shoulder",
    "dpad up",
    "dpad down",
    "dpad left",
    "dpad right",
};
} // namespace

int ControllerButton::FromName(std::string_view name)
{
    for (int i = 0; i < COUNT; i++)
        if (NAMES[i] == name)
            return i;
    return NONE;
}

std::string ControllerButton::Name(int button)
{
    // An index outside the table comes back as digits: 15 gives "15".
    if (button >= 0 && button < COUNT)
        return std::string(NAMES[button]);
    return std::to_string(button);
}

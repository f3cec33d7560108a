/*
 * Translates between key names and integer codes by scanning two constant tables, one of named
 * keyboard keys and one of controller buttons. A name is tried first as a single printable
 * character, then against the keyboard table, then as a controller button. The reverse direction
 * scans the tables first and then falls back to ASCII or plain digits. Table matches are exact and
 * in lower case.
 */
#include "engine/input/KeyCode.h"

#include <cctype>
#include <utility>

namespace
{
// Name() takes the first row with a matching code, so "return" must stay above "enter" for code 13
// to read back as "return".
constexpr std::pair<std::string_view, int> NAMED[] = {
    {"space", KeyCode::SPACE},
    {"return", KeyCode::RETURN},
    {"enter", KeyCode::RETURN},
    {"escape", KeyCode::ESCAPE},
    {"tab", KeyCode::TAB},
    {"backspace", KeyCode::BACKSPACE},
    {"left", KeyCode::LEFT},
    {"right", KeyCode::RIGHT},
    {"up", KeyCode::UP},
    {"down", KeyCode::DOWN},
    {"left shift", KeyCode::LEFT_SHIFT},
    {"right shift", KeyCode::RIGHT_SHIFT},
    {"left ctrl", KeyCode::LEFT_CONTROL},
    {"right ctrl", KeyCode::RIGHT_CONTROL},
    {"left alt", KeyCode::LEFT_ALT},
    {"right alt", KeyCode::RIGHT_ALT},
};
constexpr std::pair<std::string_view, int> PAD_BUTTONS[] = {
    {"a", 0},     {"b", 1},   {"x", 2},     {"y", 3},     {"back", 4},
    {"start", 6}, {"up", 11}, {"down", 12}, {"left", 13}, {"right", 14},
};
// "pad a" is the first controller's A button, "pad2 a" the second's.
int padButton(std::string_view name)
{
    // Example: "pad2 b" loses five characters and selects controller 1, button 1, which gives
    // 0x50000000 + 32 + 1.
    int controller = 0;
    if (name.starts_with("pad2 "))
    {
        controller = 1;
        name.remove_prefix(5);
    }
    else if (name.starts_with("pad "))
        name.remove_prefix(4);
    else
        return KeyCode::NONE;
    for (auto [text, button] : PAD_BUTTONS)
        if (text == name)
            return KeyCode::ControllerButton(controller, button);
    return KeyCode::NONE;
}
} // namespace

int KeyCode::FromName(std::string_view name)
{
    // The casts matter because the cctype functions are undefined for negative char values other
    // than EOF.
    if (name.size() == 1 && std::isprint(static_cast<unsigned char>(name[0])))
        return std::tolower(static_cast<unsigned char>(name[0]));
    for (auto [text, code] : NAMED)
        if (text == name)
            return code;
    return padButton(name);
}

std::string KeyCode::Name(int code)
{
    for (auto [text, value] : NAMED)
        if (value == code)
            return std::string(text);
    for (int controller = 0; controller < 2; controller++)
        for (auto [text, button] : PAD_BUTTONS)
            if (ControllerButton(controller, button) == code)
                return (controller == 0 ? "pad " : "pad2 ") + std::string(text);
    // Space (32) is left out here because the table above already names it.
    if (code > 32 && code < 127)
        return std::string(1, static_cast<char>(code));
    return std::to_string(code);
}

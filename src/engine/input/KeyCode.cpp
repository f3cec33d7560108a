#include "engine/input/KeyCode.h"

#include <cctype>
#include <utility>

namespace
{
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
    {"f4", KeyCode::F4},
    {"f6", KeyCode::F6},
};
} // namespace

int KeyCode::FromName(std::string_view name)
{
    if (name.size() == 1 && std::isprint(static_cast<unsigned char>(name[0])))
        return std::tolower(static_cast<unsigned char>(name[0]));
    for (auto [text, code] : NAMED)
        if (text == name)
            return code;
    return NONE;
}

std::string KeyCode::Name(int code)
{
    for (auto [text, value] : NAMED)
        if (value == code)
            return std::string(text);
    if (code > 32 && code < 127)
        return std::string(1, static_cast<char>(code));
    return std::to_string(code);
}

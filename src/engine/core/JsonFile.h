#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

// Bad JSON text: unreadable, not JSON, a number beyond the double range, or nested too deeply.
// The message starts with the file's label.
class JsonError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Arrays and objects nested deeper than this are refused in every JSON file we read: the JSON
// library copies and compares nested values recursively, so a megabyte of "[" would overflow the
// stack. Our deepest files (scenes) nest about ten levels.
constexpr int MAX_JSON_DEPTH = 64;

// The whole file as bytes; throws JsonError "<label>: cannot open the file: <reason>". Any thread.
std::string ReadTextFile(const std::filesystem::path& file, const std::string& label);

// Parses JSON text into JsonT (nlohmann::json or nlohmann::ordered_json). Throws JsonError
// "<label>: not valid JSON: <where and what>" for syntax errors and numbers beyond the double range,
// and "<label>: arrays and objects nested deeper than 64 levels at line L, column C". Never lets
// an exception of the JSON library through. Any thread.
template <class JsonT> JsonT ParseJsonText(std::string_view text, const std::string& label);

// Throws JsonError "<label>: arrays and objects nested deeper than 64 levels at line L, column C"
// when the text nests that deep (brackets in strings do not count). For JSON read by other libraries.
void CheckJsonNesting(std::string_view text, const std::string& label);

// Reads and parses a file with ParseJsonText, labelled with its path. Throws JsonError.
template <class JsonT> JsonT ReadJson(const std::filesystem::path& file)
{
    std::string label = file.string();
    return ParseJsonText<JsonT>(ReadTextFile(file, label), label);
}

// Reads a scene, template, scene-list or input file; throws SceneError with the JsonError's message.
nlohmann::json ReadJsonFile(const std::filesystem::path& file);

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string JsonMessage(const std::exception& error);

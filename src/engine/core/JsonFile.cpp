#include "engine/core/JsonFile.h"

#include "engine/core/AssetReader.h"
#include "engine/core/SceneError.h"


namespace
{
// Scans the text before parsing, so that nothing deeper than the limit is ever built. Brackets
// inside strings do not count; the scan stops at the first fault and leaves syntax to the parser.
void checkNestingOf(std::string_view text, const std::string& label)
{
    int depth = 0;
    int line = 1;
    size_t lineStart = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); i++)
    {
        char c = text[i];
        if (inString)
        {
            if (c == '\\')
                i++;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > MAX_JSON_DEPTH)
                throw JsonError(label + ": arrays and objects nested deeper than " +
                                std::to_string(MAX_JSON_DEPTH) + " levels at line " + std::to_string(line) +
                                ", column " + std::to_string(i - lineStart + 1));
        }
        else if (c == ']' || c == '}')
            depth--;
        if (c == '\n')
        {
            line++;
            lineStart = i + 1;
        }
    }
}
} // namespace

void CheckJsonNesting(std::string_view text, const std::string& label)
{
    checkNestingOf(text, label);
}

std::string JsonMessage(const std::exception& error)
{
    std::string text = error.what();
    size_t end = text.find("] ");
    return text.rfind("[json.exception.", 0) == 0 && end != std::string::npos ? text.substr(end + 2) : text;
}

std::string ReadTextFile(const std::filesystem::path& file, const std::string& label)
{
    try
    {
        return AssetReader::ReadBytes(file, label);
    }
    catch (const AssetError& error)
    {
        throw JsonError(error.what());
    }
}

template <class JsonT> JsonT ParseJsonText(std::string_view text, const std::string& label)
{
    checkNestingOf(text, label);
    try
    {
        return JsonT::parse(text);
    }
    catch (const nlohmann::json::exception& error)
    {
        // Syntax errors, but also out_of_range for numbers such as 1e309 and type errors of the
        // library's own conversions: all of them are faults of the text.
        throw JsonError(label + ": not valid JSON: " + JsonMessage(error));
    }
}

template nlohmann::json ParseJsonText<nlohmann::json>(std::string_view, const std::string&);
template nlohmann::ordered_json ParseJsonText<nlohmann::ordered_json>(std::string_view, const std::string&);

nlohmann::json ReadJsonFile(const std::filesystem::path& file)
{
    try
    {
        return ReadJson<nlohmann::json>(file);
    }
    catch (const JsonError& error)
    {
        throw SceneError(error.what());
    }
}

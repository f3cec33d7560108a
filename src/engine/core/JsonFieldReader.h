#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Reads the fields of a parsed JSON file with checks. Every failure throws, through the raise
// function (JsonError when none is given), "<label>: <place>: field \"<field>\": <what>": the label
// is the file name, the place the record ("prototype \"Tower\"", "axis 2 (\"Look X\")", empty at the
// top level). Unknown fields are collected and reported as warnings at the end. One reader per
// file; any thread.
class JsonFieldReader
{
public:
    using Json = nlohmann::ordered_json;
    // Throws the reader's error type with the message; must not return.
    using Raise = void (*)(const std::string& message);

    explicit JsonFieldReader(std::string label, Raise raise = nullptr) : label(std::move(label)), raise(raise)
    {
    }

    // The file's label.
    const std::string& Label() const { return label; }

    // Throws the error "<label>: <place>: field \"<field>\": <what>" (empty parts left out).
    [[noreturn]] void Fail(const std::string& place, const std::string& field, const std::string& what) const;
    // The field `key` of object; throws "missing field \"<prefix><key>\"" when absent.
    const Json& Require(const Json& object, std::string_view key, const std::string& place,
                        const std::string& prefix) const;

    // A boolean (throws for any other JSON type).
    bool Bool(const Json& value, const std::string& place, const std::string& field) const;
    // A string (throws for any other JSON type).
    std::string String(const Json& value, const std::string& place, const std::string& field) const;
    // An integer in the signed 64-bit range (throws for fractions and for anything else).
    int64_t Int64(const Json& value, const std::string& place, const std::string& field) const;
    // An integer in min..max; rangeText says the range in the error ("must be 0, 1, 2 or 3").
    int Int(const Json& value, const std::string& place, const std::string& field, int min, int max,
            const char* rangeText) const;
    // A finite number (throws for anything else).
    double Number(const Json& value, const std::string& place, const std::string& field) const;
    // A number that is finite as a 32-bit float (throws for 1e39 and anything that is not a number).
    float Float(const Json& value, const std::string& place, const std::string& field) const;
    // The value itself when it is an array (throws otherwise).
    const Json& Array(const Json& value, const std::string& place, const std::string& field) const;
    // The value itself when it is an object (throws otherwise).
    const Json& Object(const Json& value, const std::string& place, const std::string& field) const;

    // Notes the fields of object that are not in `known`; `kind` groups them so that one field
    // name of one kind of record gives one warning however often it appears.
    void NoteUnknown(const Json& object, std::span<const std::string_view> known, const std::string& kind,
                     const std::string& place, const std::string& prefix);
    // Logs one warning per noted unknown field, in the order first seen.
    void WarnUnknown() const;

    // The text as a JSON string literal; never throws, even for text that is not UTF-8.
    static std::string Quote(std::string_view text);
    // "found <value>" for error messages; containers are named, not written out.
    static std::string Found(const Json& value);

private:
    struct UnknownField
    {
        std::string Text;
        int Count = 0;
    };

    [[noreturn]] void throwMessage(const std::string& message) const;

    std::string label;
    Raise raise;
    std::unordered_map<std::string, UnknownField> unknown;
    std::vector<std::string> order;
};

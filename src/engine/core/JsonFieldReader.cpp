/*
 * Checks values of an already parsed JSON tree and turns a wrong type, range or missing key into
 * one exception whose message says where it happened. The typed readers test the value first and
 * convert only afterwards, so the library's own conversion errors do not arise. Their failures run
 * through Fail, which builds the message, and then throwMessage, which picks the exception type.
 * Unknown fields take another path: NoteUnknown gathers them across calls, and nothing is logged
 * until WarnUnknown is called.
 */
#include "engine/core/JsonFieldReader.h"

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"

#include <cmath>
#include <nlohmann/json.hpp>

using Json = JsonFieldReader::Json;

std::string JsonFieldReader::Quote(std::string_view text)
{
    // The replace handler swaps invalid UTF-8 for the replacement character; the default handler
    // would throw while an error message is being built.
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string JsonFieldReader::Found(const Json& value)
{
    switch (value.type())
    {
    case Json::value_t::object:
        return "found an object";
    case Json::value_t::array:
        return "found an array";
    case Json::value_t::null:
        return "found null";
    default:
        break;
    }
    // Only scalars get here, so the dump stays on one line. Text over 40 bytes is cut to 37 plus
    // three dots, 40 in all.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return "found " + text;
}

void JsonFieldReader::Fail(const std::string& place, const std::string& field, const std::string& what) const
{
    // With label "a.json", an empty place and field "x", the message begins "a.json: field "x": ".
    std::string message = label;
    if (!place.empty())
        message += ": " + place;
    if (!field.empty())
        message += ": field " + Quote(field);
    throwMessage(message + ": " + what);
}

void JsonFieldReader::throwMessage(const std::string& message) const
{
    if (raise)
        raise(message);
    // Reached when no raise function was given. It also keeps the noreturn promise should raise
    // come back.
    throw JsonError(message);
}

const Json& JsonFieldReader::Require(const Json& object, std::string_view key, const std::string& place,
                                     const std::string& prefix) const
{
    // The result refers into object, so it is valid only while object lives and is not changed.
    // The prefix appears only in the message and plays no part in the lookup.
    auto it = object.find(key);
    if (it == object.end())
    {
        std::string message = label;
        if (!place.empty())
            message += ": " + place;
        throwMessage(message + ": missing field " + Quote(prefix + std::string(key)));
    }
    return *it;
}

bool JsonFieldReader::Bool(const Json& value, const std::string& place, const std::string& field) const
{
    if (!value.is_boolean())
        Fail(place, field, "expected true or false, " + Found(value));
    return value.get<bool>();
}

std::string JsonFieldReader::String(const Json& value, const std::string& place,
                                    const std::string& field) const
{
    if (!value.is_string())
        Fail(place, field, "expected a string, " + Found(value));
    return value.get<std::string>();
}

int64_t JsonFieldReader::Int64(const Json& value, const std::string& place, const std::string& field) const
{
    // 7.0 is stored as a floating-point number and is refused here, although its value is whole.
    if (!value.is_number_integer())
        Fail(place, field, "expected an integer, " + Found(value));
    // The parser stores non-negative integers as unsigned. Without this test 9223372036854775808,
    // one above the maximum, would turn negative in the conversion below.
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        Fail(place, field, "outside the signed 64-bit range, " + Found(value));
    return value.get<int64_t>();
}

int JsonFieldReader::Int(const Json& value, const std::string& place, const std::string& field, int min,
                         int max, const char* rangeText) const
{
    // The range is tested on the 64-bit value, so 4294967297 is refused instead of being narrowed
    // to 1. Both min and max are allowed.
    int64_t v = Int64(value, place, field);
    if (v < min || v > max)
        Fail(place, field, std::string(rangeText) + ", " + Found(value));
    return static_cast<int>(v);
}

double JsonFieldReader::Number(const Json& value, const std::string& place, const std::string& field) const
{
    // Integers pass too and are converted to double.
    if (!value.is_number())
        Fail(place, field, "expected a number, " + Found(value));
    double v = value.get<double>();
    if (!std::isfinite(v))
        Fail(place, field, "must be finite, " + Found(value));
    return v;
}

float JsonFieldReader::Float(const Json& value, const std::string& place, const std::string& field) const
{
    float v = static_cast<float>(Number(value, place, field));
    // A second check is needed after narrowing: 1e39 is finite as a double but not as a float.
    if (!std::isfinite(v))
        Fail(place, field, "beyond the range of a 32-bit float, " + Found(value));
    return v;
}

const Json& JsonFieldReader::Array(const Json& value, const std::string& place,
                                   const std::string& field) const
{
    if (!value.is_array())
        Fail(place, field, "expected an array, " + Found(value));
    return value;
}

const Json& JsonFieldReader::Object(const Json& value, const std::string& place,
                                    const std::string& field) const
{
    if (!value.is_object())
        Fail(place, field, "expected an object, " + Found(value));
    return value;
}

void JsonFieldReader::NoteUnknown(const Json& object, std::span<const std::string_view> known,
                                  const std::string& kind, const std::string& place,
                                  const std::string& prefix)
{
    for (auto it = object.begin(); it != object.end(); ++it)
    {
        bool isKnown = false;
        for (std::string_view k : known)
            isKnown = isKnown || it.key() == k;
        if (isKnown)
            continue;
        // The newline keeps kind and field name apart, so "ab" with "c" and "a" with "bc" get
        // different keys.
        std::string key = kind + "\n" + it.key();
        // An existing entry is left as it is, so the warning text keeps the place where the field
        // was first seen.
        auto [entry, inserted] = unknown.try_emplace(key);
        if (inserted)
        {
            // The map has no useful order; this list remembers the order of first sight for
            // WarnUnknown.
            order.push_back(key);
            entry->second.Text = label + (place.empty() ? "" : ": " + place) + ": unknown field " +
                                 Quote(prefix + it.key()) + " ignored";
        }
        entry->second.Count++;
    }
}

void JsonFieldReader::WarnUnknown() const
{
    for (const std::string& key : order)
    {
        const UnknownField& field = unknown.at(key);
        std::string text = field.Text;
        // Count includes the first sighting, which the text already names: a count of 3 gives
        // "also in 2 more places".
        if (field.Count > 1)
            text += " (also in " + std::to_string(field.Count - 1) + " more places)";
        Log::Warning(text);
    }
}

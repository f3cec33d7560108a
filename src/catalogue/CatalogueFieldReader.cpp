/*
 * Gives checked, typed access to JSON fields and turns each mismatch into a CatalogueError that
 * says where it happened. The typed readers share Fail, which puts the label, place and field in
 * front of the fault and does not return. Unknown fields are not errors: NoteUnknown gathers them
 * per kind and name, and nothing is logged until WarnUnknown is called, which belongs after the
 * reading is done.
 */
#include "catalogue/CatalogueFieldReader.h"

#include "catalogue/ModuleData.h"
#include "engine/core/Log.h"

#include <cmath>
#include <nlohmann/json.hpp>

using Json = CatalogueFieldReader::Json;

// Dumping as a JSON string supplies the quotes and escapes. The replace handler matters because
// the default one throws on invalid UTF-8, which would hide the fault being reported behind a
// different exception.
std::string CatalogueFieldReader::Quote(std::string_view text)
{
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Describes an offending value for the end of a message. Containers and null are named by type
// alone, so a large object is never dumped into an error.
std::string CatalogueFieldReader::Found(const Json& value)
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
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Keeps the shown value within 40 bytes: 37 from the text plus the three dots.
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return "found " + text;
}

// Builds, for example, cat.json: prototype "Tower": field "Mesh": expected a string, found 3. An
// empty place or field drops its part along with the separator. Callers use the value right after
// the call without another test, so this must keep throwing.
void CatalogueFieldReader::Fail(const std::string& place, const std::string& field,
                                const std::string& what) const
{
    std::string message = label;
    if (!place.empty())
        message += ": " + place;
    if (!field.empty())
        message += ": field " + Quote(field);
    throw CatalogueError(message + ": " + what);
}

// Returns a reference into object, valid only while that object lives and is not modified. A field
// that is present but null counts as found and is left to the typed readers to refuse.
const Json& CatalogueFieldReader::Require(const Json& object, std::string_view key, const std::string& place,
                                          const std::string& prefix) const
{
    auto it = object.find(key);
    if (it == object.end())
    {
        std::string message = label;
        if (!place.empty())
            message += ": " + place;
        throw CatalogueError(message + ": missing field " + Quote(prefix + std::string(key)));
    }
    return *it;
}

bool CatalogueFieldReader::Bool(const Json& value, const std::string& place, const std::string& field) const
{
    if (!value.is_boolean())
        Fail(place, field, "expected true or false, " + Found(value));
    return value.get<bool>();
}

std::string CatalogueFieldReader::String(const Json& value, const std::string& place,
                                         const std::string& field) const
{
    if (!value.is_string())
        Fail(place, field, "expected a string, " + Found(value));
    return value.get<std::string>();
}

int64_t CatalogueFieldReader::Int64(const Json& value, const std::string& place,
                                    const std::string& field) const
{
    // True for signed and unsigned integers but not for floating-point numbers, so 3.0 is refused
    // even though its value is whole.
    if (!value.is_number_integer())
        Fail(place, field, "expected an integer, " + Found(value));
    // Larger values are held as unsigned and would turn negative in the conversion below. A 64-bit
    // word with its highest bit set must therefore be written as a negative number.
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        Fail(place, field, "outside the signed 64-bit range, " + Found(value));
    return value.get<int64_t>();
}

int CatalogueFieldReader::Int(const Json& value, const std::string& place, const std::string& field, int min,
                              int max, const char* rangeText) const
{
    // The range, inclusive at both ends, is tested on the 64-bit value. Narrowing first would turn
    // 4294967296 into 0 and let it pass a 0 to 3 check.
    int64_t v = Int64(value, place, field);
    if (v < min || v > max)
        Fail(place, field, std::string(rangeText) + ", " + Found(value));
    return static_cast<int>(v);
}

float CatalogueFieldReader::Probability(const Json& value, const std::string& place,
                                        const std::string& field) const
{
    // A zero weight would make the entropy of every set holding the module not a number, and one
    // beyond the float range an infinite p ln p.
    if (!value.is_number())
        Fail(place, field, "expected a number, " + Found(value));
    double v = value.get<double>();
    float p = static_cast<float>(v);
    // The float is tested as well as the double because a small weight such as 1e-60 is positive
    // as a double but becomes 0 as a float.
    if (!(std::isfinite(v) && v > 0.0 && std::isfinite(p) && p > 0.0f && std::isfinite(p * std::log(p))))
        Fail(place, field, "must be a positive finite number (as a 32-bit float), " + Found(value));
    return p;
}

// Hands back the same reference it was given, so the check can wrap a lookup without copying the
// array.
const Json& CatalogueFieldReader::Array(const Json& value, const std::string& place,
                                        const std::string& field) const
{
    if (!value.is_array())
        Fail(place, field, "expected an array, " + Found(value));
    return value;
}

const Json& CatalogueFieldReader::Object(const Json& value, const std::string& place,
                                         const std::string& field) const
{
    if (!value.is_object())
        Fail(place, field, "expected an object, " + Found(value));
    return value;
}

void CatalogueFieldReader::NoteUnknown(const Json& object, std::span<const std::string_view> known,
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
        // The kind is part of the key, so the same unknown name in a module and in a prototype
        // gives two separate warnings.
        std::string key = kind + "\n" + it.key();
        auto [entry, inserted] = unknown.try_emplace(key);
        if (inserted)
        {
            order.push_back(key);
            // The text is fixed at the first occurrence and names that place; later ones only
            // raise the count.
            entry->second.Text = label + (place.empty() ? "" : ": " + place) + ": unknown field " +
                                 Quote(prefix + it.key()) + " ignored";
        }
        entry->second.Count++;
    }
}

void CatalogueFieldReader::WarnUnknown() const
{
    // Walks the separate order list so that warnings appear in the order the fields were first
    // met.
    for (const std::string& key : order)
    {
        const UnknownField& field = unknown.at(key);
        std::string text = field.Text;
        // The count includes the occurrence already named in the text, so three sightings are
        // reported as 2 more places.
        if (field.Count > 1)
            text += " (also in " + std::to_string(field.Count - 1) + " more places)";
        Log::Warning(text);
    }
}

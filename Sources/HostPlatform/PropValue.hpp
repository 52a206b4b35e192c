#pragma once
// Registry property values are the kinds a property list holds (Boolean, integer, double, text,
// bytes, list, dictionary), so the registry, the disk descriptions and the property-list readers
// share one value type.
//
// JSON form, used by the simulated machines: Booleans, integers, doubles, texts, lists and objects
// as themselves; bytes as an object {"$data": "<hex>"}, where white space may separate the byte
// pairs and long pages may be written as a list of hex lines ({"$data": ["00 01 …", "…"]}).
// Dates have no JSON form here: no registry property or disk description holds one.

#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/PropertyList.hpp"

namespace host {

using PropValue = PlistValue;
using PropDictionary = PlistDictionary;
using PropArray = PlistArray;
using PropData = PlistData;

// Throws JsonDecodeError (null, malformed hex) or JsonEncodeError (a date, a non-finite double).
PropValue propValueFromJson(const Json& in);
Json propValueToJson(const PropValue& value);
PropDictionary propDictionaryFromJson(const Json& in);

std::string hexEncode(const PropData& bytes);
// Hex digits, optionally with white space between byte pairs; nothing on any other character.
std::optional<PropData> hexDecode(std::string_view text);

}  // namespace host

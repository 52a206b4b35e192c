#pragma once
// Lenient reading of smartctl's JSON: a key that is missing or holds another JSON type reads as
// absent, so one odd field never makes a whole reading unusable.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FerrowCore/Models/PhysicalDiskInfo.hpp"
#include "HostPlatform/JsonFwd.hpp"

namespace drevon::smartctljson {

// The member `key` of an object; nothing for a missing key or a value that is not an object.
const host::Json* member(const host::Json& object, std::string_view key);
// The member `key`, or a null value that every reader below takes as absent.
const host::Json& child(const host::Json& object, std::string_view key);

std::optional<std::string> readText(const host::Json& object, std::string_view key);
std::optional<bool> readBool(const host::Json& object, std::string_view key);
// Whole numbers within the signed 64-bit range.
std::optional<std::int64_t> readInteger(const host::Json& object, std::string_view key);
// Any number that names a counter: fractions are cut off, negative and oversized values read as absent.
std::optional<std::uint64_t> readCounter(const host::Json& object, std::string_view key);

// The disk as the document names it: its model name (the disk's title when the document has
// none), a size that is never negative and the system status the overall verdict implies.
ferrow::PhysicalDiskInfo diskAsReported(const ferrow::PhysicalDiskInfo& disk, const host::Json& document, bool failed);

}  // namespace drevon::smartctljson

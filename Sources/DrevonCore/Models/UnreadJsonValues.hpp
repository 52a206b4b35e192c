#pragma once
// A value nobody read is written as null: a 0 or an "ok" in its place would read as a measurement. Records keep
// such values as their plain zero in memory beside what tells whether they were read, so a null read back
// becomes that zero again.

#include <string>
#include <utility>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace drevon::unreadjson {

// A key and the value its record holds in memory when the key was written as null.
using StandIn = std::pair<std::string, host::Json>;

// Sets each of `keys` of the written object to null.
void markUnread(host::Json& out, const std::vector<std::string>& keys);

// `in` as the record's member list expects it: each listed key that holds null given its stand-in. Returns
// `in` itself when no such key is null.
const host::Json& withStandIns(const host::Json& in, const std::vector<StandIn>& standIns, host::Json& storage);

}  // namespace drevon::unreadjson

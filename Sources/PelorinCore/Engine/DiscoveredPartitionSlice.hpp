#pragma once
// One place on a raw source where a volume may start: the whole source, or a partition that a
// partition table names.

#include <cstdint>
#include <string>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

struct DiscoveredPartitionSlice {
    // Unique within one scan: "raw-0", "gpt-<entry index>" or "mbr-<entry index>".
    std::string id;
    std::string scheme;  // "Superfloppy", "GPT" or "MBR"
    std::string name;
    std::uint64_t byteOffset = 0;
    std::uint64_t byteLength = 0;  // never beyond the end of the source

    bool operator==(const DiscoveredPartitionSlice&) const = default;
};

void toJson(host::Json& out, const DiscoveredPartitionSlice& value);
void fromJson(const host::Json& in, DiscoveredPartitionSlice& value);

}  // namespace pelorin

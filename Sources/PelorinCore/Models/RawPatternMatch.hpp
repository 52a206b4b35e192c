#pragma once
// One occurrence of a searched phrase or byte sequence in a raw source.

#include <cstdint>
#include <functional>
#include <string>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin {

struct RawPatternMatch {
    host::Uuid id;
    std::uint64_t matchOffset = 0;   // of the first matched byte
    std::uint64_t sectorOffset = 0;  // the multiple of 4096 at or below matchOffset
    // Bytes from sectorOffset worth keeping as context: 512 to 65,536, less only at the end of the source.
    std::int64_t contextBytes = 0;
    std::string snippetPreview;  // printable text around the hit
    std::string hexPreview;      // hex dump of up to 256 bytes around the hit
    std::string matchedQuery;    // the query as given, trimmed

    RawPatternMatch() = default;
    RawPatternMatch(host::Uuid id, std::uint64_t matchOffset, std::uint64_t sectorOffset, std::int64_t contextBytes,
                    std::string snippetPreview, std::string hexPreview, std::string matchedQuery);

    // The context region as a text file to recover: "Match_007_0x1A2B3.txt" for index 7.
    RecoverableFileItem toRecoverableItem(const std::string& sourcePath, std::int64_t index) const;

    bool operator==(const RawPatternMatch&) const = default;
};

void toJson(host::Json& out, const RawPatternMatch& value);
void fromJson(const host::Json& in, RawPatternMatch& value);

}  // namespace pelorin

template <>
struct std::hash<pelorin::RawPatternMatch> {
    std::size_t operator()(const pelorin::RawPatternMatch& value) const;
};

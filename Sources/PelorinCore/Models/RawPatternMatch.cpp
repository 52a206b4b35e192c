/*
 * Turns a raw search hit into a recoverable item, and gives the hit its JSON form and its hash.
 * Both JSON directions run through one member list, so the keys written are the keys looked up.
 * The hash takes in the same seven fields as the defaulted equality.
 */
#include "PelorinCore/Models/RawPatternMatch.hpp"

#include <fmt/printf.h>

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Models/RescueHashing.hpp"

namespace pelorin {

RawPatternMatch::RawPatternMatch(host::Uuid id, std::uint64_t matchOffset, std::uint64_t sectorOffset,
                                 std::int64_t contextBytes, std::string snippetPreview, std::string hexPreview,
                                 std::string matchedQuery)
    : id(id),
      matchOffset(matchOffset),
      sectorOffset(sectorOffset),
      contextBytes(contextBytes),
      snippetPreview(std::move(snippetPreview)),
      hexPreview(std::move(hexPreview)),
      matchedQuery(std::move(matchedQuery)) {}

RecoverableFileItem RawPatternMatch::toRecoverableItem(const std::string& sourcePath, std::int64_t index) const {
    // Upper-case hex without prefix or padding, shared by the name and the notes: 107187 gives
    // 1A2B3.
    const std::string offsetHex = fmt::format("{:X}", matchOffset);
    // The item starts at sectorOffset, so the file holds the context from there and the exact hit
    // survives only in the name and notes. The id is random, so converting one match twice gives
    // two distinct items.
    return RecoverableFileItem(host::Uuid::random(), fmt::sprintf("Match_%03d_0x%s.txt", index, offsetHex), "txt",
                               RescueFileCategory::document, RescueSourceKind::rawCarve, sourcePath, std::nullopt,
                               sectorOffset, std::max<std::int64_t>(contextBytes, 0), std::nullopt,
                               RescueIntegrity::good, std::nullopt, std::nullopt,
                               "Raw Pattern Match '" + matchedQuery + "' @ 0x" + offsetHex);
}

namespace {

// Record deduces as const for writing and mutable for reading.
template <class Coder, class Record>
void matchMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("matchOffset", v.matchOffset)("sectorOffset", v.sectorOffset)("contextBytes", v.contextBytes)(
        "snippetPreview", v.snippetPreview)("hexPreview", v.hexPreview)("matchedQuery", v.matchedQuery);
}

}  // namespace

void toJson(host::Json& out, const RawPatternMatch& v) { matchMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, RawPatternMatch& v) { matchMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

std::size_t std::hash<pelorin::RawPatternMatch>::operator()(const pelorin::RawPatternMatch& v) const {
    return pelorin::hashing::hashAll(v.id, v.matchOffset, v.sectorOffset, v.contextBytes, v.snippetPreview,
                                     v.hexPreview, v.matchedQuery);
}

#pragma once
// Rebuilding a ZIP archive whose central directory is missing or damaged from the local file
// headers that can still be found: each member is copied behind a clean local header, and a new
// central directory and end record follow. Members are walked by their local headers: a size that
// damage made wrong does not carry the walk over the next member. Member data is copied byte for
// byte; a member counts as salvaged only when its data check out against its CRC-32; damaged
// members, and members this rebuild cannot check (encrypted, or of another compression), are
// copied too and named apart.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "PelorinCore/Engine/MediaRepairFiles.hpp"

namespace pelorin::mediarepair {

struct ZIPRebuild {
    enum class Outcome {
        rebuilt,
        noLocalHeader,
        noSalvageableMember,
        // An offset or size does not fit the archive's 32-bit fields; without Zip64 records the
        // archive would be corrupt, so none is written.
        needsZip64,
    };
    Outcome outcome = Outcome::rebuilt;
    std::optional<RepairedContent> content;  // when rebuilt
    std::vector<std::string> damagedMembers;  // when no member is intact: the ones found, by name
};

// `largestField` is the largest offset or size the 32-bit fields of the archive can carry.
ZIPRebuild rebuildZIPArchive(const Bytes& input,
                             std::uint64_t largestField = std::numeric_limits<std::uint32_t>::max());

}  // namespace pelorin::mediarepair

#pragma once
// ATA PASS-THROUGH (16) for the S.M.A.R.T. feature set: the command blocks and the reading of the
// ATA registers a drive returns in its sense data.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace host::ata {

enum class SmartFeature : std::uint8_t {
    readData = 0xD0,
    readThresholds = 0xD1,
    enableOperations = 0xD8,
    disableOperations = 0xD9,
    returnStatus = 0xDA,
};

using CommandBlock = std::array<std::uint8_t, 16>;

// A one-sector PIO data-in command (READ DATA, READ THRESHOLDS).
CommandBlock smartDataIn(SmartFeature feature);
// A non-data command; with `returnRegisters` the drive's registers come back in the sense data
// (CK_COND), which RETURN STATUS needs.
CommandBlock smartNonData(SmartFeature feature, bool returnRegisters);

// RETURN STATUS from the sense data (descriptor or fixed format): true when the drive reports a
// threshold exceeded (LBA mid/high F4h/2Ch), false for 4Fh/C2h, nothing for anything else.
std::optional<bool> thresholdExceededFromSense(std::span<const std::uint8_t> sense);

}  // namespace host::ata

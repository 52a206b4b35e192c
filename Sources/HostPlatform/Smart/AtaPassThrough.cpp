/*
 * Builds the 16-byte command blocks for S.M.A.R.T. requests and decodes the drive's verdict from
 * returned sense data. Both command builders share smartBlock, and both sense formats end in
 * verdict, which compares the LBA mid and high registers with two known pairs.
 */
#include "HostPlatform/Smart/AtaPassThrough.hpp"

namespace host::ata {

namespace {

constexpr std::uint8_t opcode = 0x85;
constexpr std::uint8_t smartCommand = 0xB0;
constexpr std::uint8_t smartLbaMid = 0x4F;
constexpr std::uint8_t smartLbaHigh = 0xC2;
constexpr std::uint8_t exceededLbaMid = 0xF4;
constexpr std::uint8_t exceededLbaHigh = 0x2C;

constexpr std::uint8_t protocolNonData = 3;
constexpr std::uint8_t protocolPioDataIn = 4;

CommandBlock smartBlock(SmartFeature feature, std::uint8_t protocol, std::uint8_t transfer) {
    CommandBlock cdb{};
    cdb[0] = opcode;
    // The protocol sits in bits 1 to 4, so PIO data-in, 4, becomes 0x08.
    cdb[1] = static_cast<std::uint8_t>(protocol << 1);
    cdb[2] = transfer;
    cdb[4] = static_cast<std::uint8_t>(feature);
    // Drives accept the SMART command only with this 4Fh/C2h signature in LBA mid and high.
    cdb[10] = smartLbaMid;
    cdb[12] = smartLbaHigh;
    cdb[14] = smartCommand;
    return cdb;
}

// Both registers must match; a mixed pair gives nothing rather than a guess.
std::optional<bool> verdict(std::uint8_t lbaMid, std::uint8_t lbaHigh) {
    if (lbaMid == smartLbaMid && lbaHigh == smartLbaHigh) return false;
    if (lbaMid == exceededLbaMid && lbaHigh == exceededLbaHigh) return true;
    return std::nullopt;
}

}  // namespace

CommandBlock smartDataIn(SmartFeature feature) {
    // T_DIR from the device, BYT_BLOK in blocks, T_LENGTH in the count field: one 512-byte sector.
    auto cdb = smartBlock(feature, protocolPioDataIn, 0x0E);
    cdb[6] = 1;
    if (feature == SmartFeature::readThresholds) cdb[8] = 1;
    return cdb;
}

CommandBlock smartNonData(SmartFeature feature, bool returnRegisters) {
    return smartBlock(feature, protocolNonData, returnRegisters ? 0x20 : 0x00);
}

std::optional<bool> thresholdExceededFromSense(std::span<const std::uint8_t> sense) {
    if (sense.size() < 8) return std::nullopt;
    // The top bit is a validity flag, not part of the format: 0xF0 is read as 0x70.
    const std::uint8_t format = sense[0] & 0x7F;
    if (format == 0x72 || format == 0x73) {
        // Descriptor format: find the ATA Status Return descriptor (09h, 12 bytes after its header).
        const std::size_t end = std::min(sense.size(), std::size_t{8} + sense[7]);
        // Each step is at least 2 bytes, so the loop ends even on zero-length descriptors. With
        // sense[7] = 14, end is 22; a descriptor at 8 with length byte 12 just fits, and its
        // registers are read from bytes 17 and 19.
        for (std::size_t at = 8; at + 2 <= end;) {
            const std::size_t length = std::size_t{2} + sense[at + 1];
            if (sense[at] == 0x09 && length >= 14 && at + 14 <= end) return verdict(sense[at + 9], sense[at + 11]);
            at += length;
        }
        return std::nullopt;
    }
    if ((format == 0x70 || format == 0x71) && sense.size() >= 12) {
        // Fixed format: LBA (15:8) and (23:16) in the command-specific information.
        return verdict(sense[10], sense[11]);
    }
    return std::nullopt;
}

}  // namespace host::ata

/*
 * Answers questions about a memory status record and converts it to and from JSON. Both directions
 * go through one visit template, so writer and reader share a single list of keys. The two totals
 * add pool and sparse-disk figures with saturating sums, and freshness is left to
 * passesLivenessRule, which judges the record's own timestamp and sender process.
 */
#include "VyraKit/System/KestrinLiveStatus.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/SaturatingMath.hpp"
#include "VyraKit/System/SuiteLiveness.hpp"

namespace vyra {

bool KestrinLiveStatus::hasVirtualDiskExpansion() const {
    // RAM disks count here although the two totals below leave them out, so this can be true while
    // both totals are 0.
    return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
}

std::int64_t KestrinLiveStatus::totalVirtualPoolCapacityBytes() const {
    return host::saturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes);
}

std::int64_t KestrinLiveStatus::totalVirtualDiskActualBytes() const {
    return host::saturatingAdd(diskPoolActualDiskBytes, sparseDiskActualBytes);
}

bool KestrinLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const {
    return passesLivenessRule(timestamp, senderPID, now, maxAgeSeconds);
}

namespace {

template <class Visitor>
void visit(Visitor&& field, auto& value) {
    // Calling field yields something callable again, which lets the pairs chain. The value is
    // const when writing and mutable when reading; auto& accepts both. A member added to the
    // struct reaches the JSON only once it is listed here.
    field("timestamp", value.timestamp)("senderPID", value.senderPID)("physicalTotalBytes", value.physicalTotalBytes)(
        "physicalUsedBytes", value.physicalUsedBytes)("compressedBytes", value.compressedBytes)(
        "usedPercent", value.usedPercent)("swapTotalBytes", value.swapTotalBytes)("swapUsedBytes", value.swapUsedBytes)(
        "swapFileCount", value.swapFileCount)("swapEncrypted", value.swapEncrypted)(
        "pressureLevel", value.pressureLevel)("healthScore", value.healthScore)(
        "activeDiskPoolCount", value.activeDiskPoolCount)("diskPoolVirtualBytes", value.diskPoolVirtualBytes)(
        "diskPoolActualDiskBytes", value.diskPoolActualDiskBytes)("diskPoolNames", value.diskPoolNames)(
        "mountedSparseDiskCount", value.mountedSparseDiskCount)("sparseDiskVirtualBytes", value.sparseDiskVirtualBytes)(
        "sparseDiskActualBytes", value.sparseDiskActualBytes)("sparseDiskNames", value.sparseDiskNames)(
        "mountedRAMDiskCount", value.mountedRAMDiskCount)("ramDiskTotalBytes", value.ramDiskTotalBytes)(
        "ramDiskNames", value.ramDiskNames)("frozenAppCount", value.frozenAppCount)("frozenPIDs", value.frozenPIDs)(
        "reclaimedFromFrozenBytes", value.reclaimedFromFrozenBytes)("offloadProgress", value.offloadProgress);
}

}  // namespace

void toJson(host::Json& out, const KestrinLiveStatus& value) { visit(host::JsonObjectWriter{out}, value); }

void fromJson(const host::Json& in, KestrinLiveStatus& value) { visit(host::JsonObjectReader{in}, value); }

}  // namespace vyra

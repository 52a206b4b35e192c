#include "HostPlatform/Registry/DriverStatistics.hpp"

#include "HostPlatform/Linux/BlockStatistics.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace host {

std::optional<PropValue> readDriverStatistics(const LinuxRoot& root, std::string_view kernelName,
                                              const OwnCommandErrorLedger& ownErrors) {
    const auto stats = readBlockStatistics(root, kernelName);
    if (!stats) return std::nullopt;
    constexpr std::uint64_t sectorBytes = 512;
    constexpr std::uint64_t nanosecondsPerMillisecond = 1'000'000;
    const auto counter = [](std::uint64_t value) { return PropValue::fromUnsigned(value); };
    // Linux keeps no write errors and no retries; the SCSI layer counts I/O errors per device, not per
    // direction, and they are reported as read errors. A counter the machine does not keep is left out,
    // so it is never taken for a measured zero.
    PropValue::Dictionary statistics{
        {"Operations (Read)", counter(stats->readOperations)},
        {"Operations (Write)", counter(stats->writeOperations)},
        {"Bytes (Read)", counter(saturatingMultiply(stats->readSectors, sectorBytes))},
        {"Bytes (Write)", counter(saturatingMultiply(stats->writeSectors, sectorBytes))},
        {"Total Time (Read)", counter(saturatingMultiply(stats->readMilliseconds, nanosecondsPerMillisecond))},
        {"Total Time (Write)", counter(saturatingMultiply(stats->writeMilliseconds, nanosecondsPerMillisecond))},
    };
    if (const auto ioErrors = ownErrors.foreignErrors(kernelName)) statistics["Errors (Read)"] = counter(*ioErrors);
    return PropValue(std::move(statistics));
}

}  // namespace host

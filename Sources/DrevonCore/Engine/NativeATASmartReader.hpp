#pragma once
// Reads the S.M.A.R.T. data and threshold pages of the machine's ATA disks straight from the
// drives, and scores one disk's pages by turning them into the smartctl-shaped document the ATA
// scorer reads, so native and smartctl readings are judged by one set of rules.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Engine/RegistryLookup.hpp"
#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "FerrowCore/Models/PhysicalDiskInfo.hpp"
#include "HostPlatform/Smart/AtaSmartClient.hpp"

namespace drevon {

class NativeATASmartReader {
public:
    // The raw reading of one disk.
    struct RawATASmartSnapshot {
        std::string bsdName;
        std::vector<std::uint8_t> dataBytes;       // the 512-byte data page
        std::vector<std::uint8_t> thresholdBytes;  // the 512-byte threshold page; zeros when it could not be read
        bool thresholdExceeded = false;            // the drive's own verdict; false also when it could not be read

        bool operator==(const RawATASmartSnapshot&) const = default;
    };

    using ClientSource = std::function<std::unique_ptr<host::AtaSmartClient>()>;

    // The registry and ATA user client of this process's machine.
    NativeATASmartReader();
    NativeATASmartReader(RegistrySource registry, ClientSource client);

    // One snapshot per whole disk below a S.M.A.R.T.-capable service whose data page could be read.
    // Never fails; a disk reached through two services keeps the later reading.
    std::map<std::string, RawATASmartSnapshot> readAllATASmartSnapshots() const;

    // The disk's report scored from its pages; nothing for a data page shorter than 362 bytes, a page
    // without attributes, or pages the scorer cannot judge. The pages carry no rotation rate, so
    // `registryMedium` (what the registry says the medium is) decides for a disk without wear figures.
    static std::optional<DriveDiagnosticReport> parseATASmartBinary(
        const std::vector<std::uint8_t>& dataBytes, const std::vector<std::uint8_t>& thresholdBytes,
        bool thresholdExceeded, const ferrow::PhysicalDiskInfo& disk, const SmartMonitorSettings& settings,
        std::optional<DriveMediumKind> registryMedium = std::nullopt);

private:
    RegistrySource registry_;
    ClientSource client_;
};

}  // namespace drevon

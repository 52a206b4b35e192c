#pragma once
// The ATA S.M.A.R.T. user client: commands to one S.M.A.R.T.-capable ATA disk, opened for a
// registry service ("SMART Capable" entries).
//
// Linux: ATA PASS-THROUGH (16) over SG_IO to the disk's node, for disks on the native ATA stack
// only; USB disks are reached through smartctl. Commands need privileges: without them the open
// or every command fails, and the callers read nothing. What the commands add to the disk's error
// counter is booked as the system's own (OwnCommandErrorLedger). Simulated machine: the recorded pages.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "HostPlatform/Devices/DeviceControl.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Registry/IORegistry.hpp"

namespace host {

using SmartPage = std::array<std::uint8_t, 512>;

class AtaSmartDevice {
public:
    virtual ~AtaSmartDevice() = default;
    virtual bool enableOperations(bool enable) = 0;
    // SMART RETURN STATUS: true when the drive reports a threshold exceeded; nothing when the
    // status could not be read.
    virtual std::optional<bool> returnStatus() = 0;
    // SMART READ DATA and READ THRESHOLDS into 512-byte pages; false when the read failed.
    virtual bool readData(SmartPage& page) = 0;
    virtual bool readThresholds(SmartPage& page) = 0;
};

class AtaSmartClient {
public:
    virtual ~AtaSmartClient() = default;
    // Nothing when the service has no backing device or it cannot be opened.
    virtual std::unique_ptr<AtaSmartDevice> open(const IORegistryEntry& service) = 0;
};

// The backend of this process: the simulated machine of DREVON_HOST_FIXTURE, else this Linux machine.
std::unique_ptr<AtaSmartClient> makeAtaSmartClient();
// `ownErrorsFile`: the book of the errors the system's own commands cause (the default one when empty).
std::unique_ptr<AtaSmartClient> makeLinuxAtaSmartClient(LinuxRoot root = {},
                                                        DeviceControl& control = DeviceControl::system(),
                                                        std::filesystem::path ownErrorsFile = {});
std::unique_ptr<AtaSmartClient> makeFixtureAtaSmartClient(std::filesystem::path machineRoot);

}  // namespace host

#pragma once
// The NVMe S.M.A.R.T. user client: admin commands to one NVMe controller, opened for a registry
// service ("NVMe SMART Capable" entries).
//
// Linux: NVME_IOCTL_ADMIN_CMD on the controller's node (needs privileges; without them every
// command fails and the callers read nothing). Simulated machine: the recorded pages.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "HostPlatform/Devices/DeviceControl.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Registry/IORegistry.hpp"
#include "HostPlatform/Smart/AtaSmartClient.hpp"

namespace host {

using NvmeIdentifyPage = std::array<std::uint8_t, 4096>;

class NvmeSmartDevice {
public:
    virtual ~NvmeSmartDevice() = default;
    // GET LOG PAGE 02h (SMART / Health Information) for the whole controller; false on failure.
    virtual bool readSmartLog(SmartPage& page) = 0;
    // IDENTIFY CONTROLLER; false on failure.
    virtual bool identifyController(NvmeIdentifyPage& page) = 0;
};

class NvmeSmartClient {
public:
    virtual ~NvmeSmartClient() = default;
    // Nothing when the service has no backing device or it cannot be opened.
    virtual std::unique_ptr<NvmeSmartDevice> open(const IORegistryEntry& service) = 0;
};

std::unique_ptr<NvmeSmartClient> makeNvmeSmartClient();
std::unique_ptr<NvmeSmartClient> makeLinuxNvmeSmartClient(LinuxRoot root = {},
                                                          DeviceControl& control = DeviceControl::system());
std::unique_ptr<NvmeSmartClient> makeFixtureNvmeSmartClient(std::filesystem::path machineRoot);

}  // namespace host

/*
 * Answers the questions of raw device access from the host layer, and keeps one process-wide
 * pointer that can redirect them. Callers go through current(), which returns the installed host
 * or, when none is installed, the shared system one. ScopedRawAccessHost swaps the pointer and
 * later restores it.
 */
#include "PelorinCore/Engine/RawAccessHost.hpp"

#include <unistd.h>

#include <atomic>
#include <system_error>

#include "HostPlatform/Disks/DeviceOpen.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/SimulatedSystem.hpp"
#include "HostPlatform/ToolPaths.hpp"

namespace pelorin {
namespace {

// Not owned; null stands for the system host.
std::atomic<RawAccessHost*> installed{nullptr};

}  // namespace

int RawAccessHost::openReadOnly(const std::string& path) {
    return host::openDeviceReadOnly(path, 0, host::LinkHandling::resolveToImageFile);
}

std::filesystem::path RawAccessHost::authorizationHelperPath() { return host::toolPath("/usr/libexec/authopen"); }

bool RawAccessHost::isKnownDisk(const std::string& devicePath) {
    return host::makeDiskAliases()->resolveDevicePath(devicePath).has_value();
}

std::optional<std::string> RawAccessHost::diskAliasOf(const std::string& devicePath) {
    std::error_code error;
    // If the path cannot be resolved, for example because it does not exist, the alias is looked
    // up under the path as given.
    const auto node = std::filesystem::canonical(devicePath, error);
    return host::makeDiskAliases()->table().aliasOf(error ? devicePath : node.string());
}

std::string RawAccessHost::deviceNodeOf(const std::string& devicePath) {
    const auto resolved = host::makeDiskAliases()->resolveDevicePath(devicePath);
    return resolved && resolved->deviceNumber ? resolved->path.string() : devicePath;
}

bool RawAccessHost::hasBootDiskIntegrityProtection() { return host::isSimulatedMac(); }

bool RawAccessHost::runsAsRoot() { return ::geteuid() == 0; }

bool RawAccessHost::unmountsForRawAccess() { return host::isSimulatedMachine(); }

std::shared_ptr<const ferrow::DiskUtilityTool> RawAccessHost::diskUtility() {
    return ferrow::DiskUtilityTool::system();
}

std::unique_ptr<host::DiskArbitration> RawAccessHost::diskArbitration() { return host::createDiskArbitrationSession(); }

const host::Clock& RawAccessHost::clock() { return host::SystemClock::shared(); }

RawAccessHost& RawAccessHost::system() {
    static RawAccessHost instance;
    return instance;
}

// The acquire load pairs with the release in the scope's exchange, so another thread sees the host
// fully built. The reference does not keep the host alive: it must outlive every use.
RawAccessHost& RawAccessHost::current() {
    RawAccessHost* host = installed.load(std::memory_order_acquire);
    return host != nullptr ? *host : system();
}

// Nested scopes must end in reverse order. If A is installed, then B, and A ends first, B's end
// would put A's host back although its scope is over.
ScopedRawAccessHost::ScopedRawAccessHost(RawAccessHost& host)
    : previous_(installed.exchange(&host, std::memory_order_acq_rel)) {}

ScopedRawAccessHost::~ScopedRawAccessHost() { installed.store(previous_, std::memory_order_release); }

}  // namespace pelorin

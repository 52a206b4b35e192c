/*
 * Reads SMART and identify pages from an NVMe controller through the kernel's admin command ioctl.
 * The client opens the service's node below its root and moves it into a device, which owns it
 * from then on. Both page reads fill a local buffer through the shared admin function and copy it
 * to the caller only after success, so a failed command leaves the caller's page unchanged.
 */
#include <linux/nvme_ioctl.h>
#include <sys/ioctl.h>

#include "HostPlatform/Smart/CommandNode.hpp"
#include "HostPlatform/Smart/NvmeSmartClient.hpp"

namespace host {

namespace {

constexpr std::uint8_t getLogPage = 0x02;
constexpr std::uint8_t identify = 0x06;
constexpr std::uint8_t smartHealthLog = 0x02;
// The broadcast namespace id, which asks for the log of the controller as a whole.
constexpr std::uint32_t allNamespaces = 0xFFFFFFFF;
constexpr std::uint32_t identifyControllerStructure = 1;
constexpr std::uint32_t commandTimeoutMs = 15000;

class LinuxNvmeSmartDevice final : public NvmeSmartDevice {
public:
    LinuxNvmeSmartDevice(CommandNode node, DeviceControl& control) : node_(std::move(node)), control_(control) {}

    bool readSmartLog(SmartPage& page) override {
        SmartPage buffer{};
        const std::uint32_t dwords = buffer.size() / 4 - 1;  // zero-based dword count
        // Dword 10 carries the length in its upper half and the log page id in its low byte. A
        // 512-byte page gives 512 / 4 - 1 = 127, and so 0x007F0002.
        if (!admin(getLogPage, allNamespaces, dwords << 16 | smartHealthLog, buffer.data(), buffer.size())) return false;
        page = buffer;
        return true;
    }

    bool identifyController(NvmeIdentifyPage& page) override {
        NvmeIdentifyPage buffer{};
        // The namespace id is 0 because this structure describes the controller and not a
        // namespace.
        if (!admin(identify, 0, identifyControllerStructure, buffer.data(), buffer.size())) return false;
        page = buffer;
        return true;
    }

private:
    // Succeeds only when the controller completed the command with status 0 (a positive ioctl
    // result is an NVMe status code).
    bool admin(std::uint8_t opcode, std::uint32_t nsid, std::uint32_t cdw10, std::uint8_t* data, std::size_t size) {
        nvme_admin_cmd command{};
        command.opcode = opcode;
        command.nsid = nsid;
        // The ioctl takes the buffer's address as an integer and the kernel writes the page there,
        // so the buffer must stay alive and hold at least size bytes until the call returns.
        command.addr = reinterpret_cast<std::uintptr_t>(data);
        command.data_len = static_cast<std::uint32_t>(size);
        command.cdw10 = cdw10;
        command.timeout_ms = commandTimeoutMs;
        return control_.control(node_.fd(), NVME_IOCTL_ADMIN_CMD, &command) == 0;
    }

    CommandNode node_;
    // Borrowed from the client's creator, so it must outlive both the client and the devices it
    // opened.
    DeviceControl& control_;
};

class LinuxNvmeSmartClient final : public NvmeSmartClient {
public:
    LinuxNvmeSmartClient(LinuxRoot root, DeviceControl& control) : root_(std::move(root)), control_(control) {}

    std::unique_ptr<NvmeSmartDevice> open(const IORegistryEntry& service) override {
        auto node = CommandNode::open(root_, service.backingDevice);
        if (!node) return nullptr;
        return std::make_unique<LinuxNvmeSmartDevice>(std::move(*node), control_);
    }

private:
    LinuxRoot root_;
    DeviceControl& control_;
};

}  // namespace

std::unique_ptr<NvmeSmartClient> makeLinuxNvmeSmartClient(LinuxRoot root, DeviceControl& control) {
    return std::make_unique<LinuxNvmeSmartClient>(std::move(root), control);
}

}  // namespace host

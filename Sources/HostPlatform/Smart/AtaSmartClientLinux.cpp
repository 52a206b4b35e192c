/*
 * Sends ATA SMART commands to a Linux disk through the SG_IO ioctl. The client opens the service's
 * device node below its root and hands it, with the last part of its path, to a device object.
 * There every request builds a command block and goes through the one send function, which books
 * the command with the ledger while it runs. Callers then judge the result for themselves:
 * switches and page reads need full success, the health status needs only delivery and the sense
 * bytes.
 */
#include <scsi/sg.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "HostPlatform/Linux/OwnCommandErrors.hpp"
#include "HostPlatform/Smart/AtaPassThrough.hpp"
#include "HostPlatform/Smart/AtaSmartClient.hpp"
#include "HostPlatform/Smart/CommandNode.hpp"

namespace host {

namespace {

constexpr unsigned commandTimeoutMs = 15000;

class LinuxAtaSmartDevice final : public AtaSmartDevice {
public:
    LinuxAtaSmartDevice(CommandNode node, std::string kernelName, DeviceControl& control,
                        OwnCommandErrorLedger ownErrors)
        : node_(std::move(node)),
          kernelName_(std::move(kernelName)),
          control_(control),
          ownErrors_(std::move(ownErrors)) {}

    bool enableOperations(bool enable) override {
        auto cdb = ata::smartNonData(enable ? ata::SmartFeature::enableOperations : ata::SmartFeature::disableOperations,
                                     false);
        return send(cdb, nullptr).succeeded;
    }

    // Tests delivery and not success, because this command asks for the registers and so ends in
    // CHECK CONDITION even when the drive answered. The verdict is then taken from the sense
    // bytes; a command that was not delivered gives no verdict at all.
    std::optional<bool> returnStatus() override {
        auto cdb = ata::smartNonData(ata::SmartFeature::returnStatus, true);
        const auto result = send(cdb, nullptr);
        if (!result.delivered) return std::nullopt;
        return ata::thresholdExceededFromSense(std::span(result.sense.data(), result.senseLength));
    }

    bool readData(SmartPage& page) override { return readPage(ata::SmartFeature::readData, page); }
    bool readThresholds(SmartPage& page) override { return readPage(ata::SmartFeature::readThresholds, page); }

private:
    struct Result {
        bool delivered = false;  // the command reached the drive
        bool succeeded = false;  // and ended with GOOD status
        std::array<std::uint8_t, 64> sense{};
        std::size_t senseLength = 0;
    };

    // Reads into a local page first, so the caller's page keeps its content when the command
    // fails.
    bool readPage(ata::SmartFeature feature, SmartPage& page) {
        SmartPage buffer{};
        auto cdb = ata::smartDataIn(feature);
        if (!send(cdb, &buffer).succeeded) return false;
        page = buffer;
        return true;
    }

    Result send(ata::CommandBlock& cdb, SmartPage* data) {
        Result result;
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        io.cmd_len = static_cast<unsigned char>(cdb.size());
        io.cmdp = cdb.data();
        io.mx_sb_len = static_cast<unsigned char>(result.sense.size());
        io.sbp = result.sense.data();
        io.timeout = commandTimeoutMs;
        if (data != nullptr) {
            io.dxfer_direction = SG_DXFER_FROM_DEV;
            io.dxfer_len = static_cast<unsigned>(data->size());
            io.dxferp = data->data();
        } else {
            io.dxfer_direction = SG_DXFER_NONE;
        }
        // The kernel counts a command that ends in CHECK CONDITION as an error of the disk, and a
        // command asking for the registers always does.
        int status = -1;
        // The ioctl runs inside the callback, so its result comes out through the captured status.
        // The starting value of -1 counts as a failure until the ioctl has set it.
        ownErrors_.book(kernelName_, [&] { status = control_.control(node_.fd(), SG_IO, &io); });
        if (status != 0) return result;  // EPERM without privileges
        // A result of 0 from the ioctl only says that the kernel handled the request. A host
        // status of 0 then makes it delivered, and a SCSI status of 0 makes it succeeded: CHECK
        // CONDITION, status 2, is delivered but not succeeded.
        result.delivered = io.host_status == 0;
        result.succeeded = result.delivered && io.status == 0;
        // Capped at the array's size because returnStatus builds a span of this length over it.
        result.senseLength = std::min<std::size_t>(io.sb_len_wr, result.sense.size());
        return result;
    }

    CommandNode node_;
    std::string kernelName_;
    // Borrowed, so it must outlive the device.
    DeviceControl& control_;
    OwnCommandErrorLedger ownErrors_;
};

class LinuxAtaSmartClient final : public AtaSmartClient {
public:
    // root is copied into root_ and only then moved into the ledger. Members are initialised in
    // the order of their declaration, so root_ must stay declared before ownErrors_.
    LinuxAtaSmartClient(LinuxRoot root, DeviceControl& control, std::filesystem::path ownErrorsFile)
        : root_(root), control_(control), ownErrors_(std::move(root), std::move(ownErrorsFile)) {}

    std::unique_ptr<AtaSmartDevice> open(const IORegistryEntry& service) override {
        auto node = CommandNode::open(root_, service.backingDevice);
        if (!node) return nullptr;
        // The ledger is given the bare name: "/dev/sda" becomes "sda".
        return std::make_unique<LinuxAtaSmartDevice>(
            std::move(*node), std::filesystem::path(service.backingDevice).filename().string(), control_, ownErrors_);
    }

private:
    LinuxRoot root_;
    DeviceControl& control_;
    OwnCommandErrorLedger ownErrors_;
};

}  // namespace

std::unique_ptr<AtaSmartClient> makeLinuxAtaSmartClient(LinuxRoot root, DeviceControl& control,
                                                        std::filesystem::path ownErrorsFile) {
    return std::make_unique<LinuxAtaSmartClient>(std::move(root), control, std::move(ownErrorsFile));
}

}  // namespace host

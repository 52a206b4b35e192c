#include <gtest/gtest.h>

#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "HostPlatform/Smart/AtaSmartClient.hpp"
#include "HostPlatform/Smart/NvmeSmartClient.hpp"
#include "Support/TempDir.hpp"

namespace {

using host::SmartPage;

// The two SCSI sense layouts, with response codes 72h and 70h; they carry the ATA registers at
// different offsets.
enum class SenseFormat { descriptor, fixed };

// An ATA drive behind SG_IO as libata presents it; `denied` answers like a caller without privileges.
class FakeAtaDrive : public host::DeviceControl {
public:
    bool denied = false;
    SenseFormat format = SenseFormat::descriptor;
    // SMART RETURN STATUS answers through these registers: 4Fh/C2h handed back unchanged means no
    // threshold is exceeded, F4h/2Ch means one is.
    std::uint8_t lbaMid = 0x4F, lbaHigh = 0xC2;
    SmartPage data{}, thresholds{};
    std::vector<std::vector<std::uint8_t>> commands;

    int control(int, unsigned long request, void* argument) override {
        if (request != SG_IO) {
            errno = ENOTTY;
            return -1;
        }
        if (denied) {
            errno = EPERM;
            return -1;
        }
        auto& io = *static_cast<sg_io_hdr_t*>(argument);
        // Copied, since the command block belongs to the caller. Calls turned away above leave no
        // entry, so indexes count only commands that reached the drive.
        commands.emplace_back(io.cmdp, io.cmdp + io.cmd_len);
        // Byte 4 of the 16-byte pass-through holds the ATA feature, here the SMART subcommand: D0h
        // reads data, D1h thresholds, DAh the verdict. Others, such as D8h to enable operations,
        // simply succeed.
        const std::uint8_t feature = io.cmdp[4];
        if (feature == 0xD0 || feature == 0xD1) {
            const auto& page = feature == 0xD0 ? data : thresholds;
            if (io.dxfer_direction != SG_DXFER_FROM_DEV || io.dxfer_len != 512) return fail(io);
            std::memcpy(io.dxferp, page.data(), 512);
        } else if (feature == 0xDA) {
            if ((io.cmdp[2] & 0x20) == 0) return fail(io);  // registers only come back with CK_COND
            std::uint8_t sense[32]{};
            if (format == SenseFormat::descriptor) {
                // Key 1 with additional code 00h/1Dh announces ATA registers. The descriptor
                // follows the 8-byte header and is 14 bytes long, 2 + 0Ch, so the middle LBA byte
                // lands at sense[17] and the high one at sense[19].
                sense[0] = 0x72, sense[1] = 0x01, sense[3] = 0x1D, sense[7] = 14;
                std::uint8_t* d = sense + 8;
                d[0] = 0x09, d[1] = 0x0C, d[9] = lbaMid, d[11] = lbaHigh, d[13] = 0x50;
            } else {
                // The fixed layout has no descriptor: the registers sit at bytes 10 and 11, and
                // the ATA status at byte 4.
                sense[0] = 0x70, sense[2] = 0x01, sense[7] = 10, sense[4] = 0x50, sense[10] = lbaMid,
                sense[11] = lbaHigh, sense[12] = 0x00, sense[13] = 0x1D;
            }
            std::memcpy(io.sbp, sense, sizeof sense);
            io.sb_len_wr = sizeof sense;
            io.status = 0x02;  // CHECK CONDITION carries the registers
            return 0;
        }
        io.status = 0;
        return 0;
    }

private:
    // The ioctl itself succeeds and only the SCSI status tells of the failure, so a client that
    // checks just the return value would take the page as read.
    static int fail(sg_io_hdr_t& io) {
        io.status = 0x02;
        return 0;
    }
};

// The nodes are empty files that exist only to be opened; the fakes ignore the descriptor they are
// given.
struct Machine {
    testsupport::TempDir root;
    Machine() { testsupport::writeFile(root / "dev/sda", ""), testsupport::writeFile(root / "dev/nvme0", ""); }
    host::LinuxRoot linuxRoot() const { return host::LinuxRoot{root.path()}; }
};

host::IORegistryEntry serviceFor(const std::string& node) { return {"IOAHCIBlockStorageDevice", "disk", {}, node}; }

// Marks both ends of the page, so a copy that stops short of 512 bytes shows up in a comparison.
SmartPage pageWith(std::uint8_t first, std::uint8_t last) {
    SmartPage page{};
    page[0] = first;
    page[511] = last;
    return page;
}

TEST(AtaSmartClientLinuxTests, ReadsPagesAndTheVerdictThroughPassThrough) {
    Machine machine;
    FakeAtaDrive drive;
    drive.data = pageWith(0x10, 0xAA);
    drive.thresholds = pageWith(0x10, 0xBB);
    const auto client = host::makeLinuxAtaSmartClient(machine.linuxRoot(), drive);
    auto device = client->open(serviceFor("/dev/sda"));
    ASSERT_NE(device, nullptr);

    EXPECT_TRUE(device->enableOperations(true));
    SmartPage page{};
    ASSERT_TRUE(device->readData(page));
    EXPECT_EQ(page, drive.data);
    ASSERT_TRUE(device->readThresholds(page));
    EXPECT_EQ(page, drive.thresholds);

    // SMART READ DATA: ATA PASS-THROUGH(16), PIO data-in, one sector, B0h/D0h with the 4Fh/C2h key.
    const std::vector<std::uint8_t> readData = {0x85, 0x08, 0x0E, 0, 0xD0, 0, 1, 0, 0, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0};
    // Index 1, because enableOperations came first. In byte 1, 08h is protocol 4 shifted left by
    // one; in byte 2, 0Eh is direction 08h, block units 04h and length taken from the sector count
    // 02h, with CK_COND (20h) clear.
    EXPECT_EQ(drive.commands.at(1), readData);
    EXPECT_EQ(drive.commands.at(0).at(4), 0xD8);  // enable operations
}

TEST(AtaSmartClientLinuxTests, VerdictFromEitherSenseFormat) {
    struct Case {
        SenseFormat format;
        std::uint8_t mid, high;
        std::optional<bool> exceeded;
    };
    const Case cases[] = {
        {SenseFormat::descriptor, 0x4F, 0xC2, false}, {SenseFormat::descriptor, 0xF4, 0x2C, true},
        {SenseFormat::fixed, 0x4F, 0xC2, false},      {SenseFormat::fixed, 0xF4, 0x2C, true},
        {SenseFormat::descriptor, 0x00, 0x00, std::nullopt},  // a bridge that returns no registers
    };
    Machine machine;
    for (const auto& c : cases) {
        FakeAtaDrive drive;
        drive.format = c.format;
        drive.lbaMid = c.mid, drive.lbaHigh = c.high;
        // The client is a temporary that is gone after this statement, so the device must work
        // without it.
        auto device = host::makeLinuxAtaSmartClient(machine.linuxRoot(), drive)->open(serviceFor("/dev/sda"));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->returnStatus(), c.exceeded) << static_cast<int>(c.format) << " " << int(c.mid);
    }
}

TEST(AtaSmartClientLinuxTests, WithoutPrivilegesNothingIsRead) {
    Machine machine;
    FakeAtaDrive drive;
    drive.denied = true;
    drive.data = pageWith(1, 2);
    auto client = host::makeLinuxAtaSmartClient(machine.linuxRoot(), drive);
    auto device = client->open(serviceFor("/dev/sda"));
    ASSERT_NE(device, nullptr);
    SmartPage page = pageWith(7, 7);
    EXPECT_FALSE(device->enableOperations(true));
    // Tests the optional, not the verdict: it passes only when there is no answer, and a verdict
    // of false would fail it.
    EXPECT_FALSE(device->returnStatus());
    EXPECT_FALSE(device->readData(page));
    EXPECT_EQ(page, pageWith(7, 7));  // untouched

    EXPECT_EQ(client->open(serviceFor("")), nullptr);
    EXPECT_EQ(client->open(serviceFor("/dev/sdz")), nullptr);
}

// An NVMe controller behind the admin pass-through.
class FakeNvmeController : public host::DeviceControl {
public:
    int status = 0;  // > 0: the controller's error status; < 0: the ioctl fails
    std::vector<nvme_admin_cmd> commands;

    int control(int, unsigned long request, void* argument) override {
        if (request != NVME_IOCTL_ADMIN_CMD) {
            errno = ENOTTY;
            return -1;
        }
        if (status < 0) {
            errno = EACCES;
            return -1;
        }
        auto& command = *static_cast<nvme_admin_cmd*>(argument);
        commands.push_back(command);
        auto* buffer = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(command.addr));
        // The buffer is filled even when a positive status follows. The client therefore has to
        // check the status before passing bytes on, or the failure test below would find 5Ah in
        // its page.
        std::memset(buffer, 0x5A, command.data_len);
        return status;
    }
};

TEST(NvmeSmartClientLinuxTests, SmartLogAndIdentifyCommands) {
    Machine machine;
    FakeNvmeController controller;
    auto device = host::makeLinuxNvmeSmartClient(machine.linuxRoot(), controller)->open(serviceFor("/dev/nvme0"));
    ASSERT_NE(device, nullptr);

    SmartPage log{};
    ASSERT_TRUE(device->readSmartLog(log));
    EXPECT_EQ(log[0], 0x5A);
    EXPECT_EQ(log[511], 0x5A);
    host::NvmeIdentifyPage identity{};
    ASSERT_TRUE(device->identifyController(identity));
    EXPECT_EQ(identity[4095], 0x5A);

    ASSERT_EQ(controller.commands.size(), 2u);
    const auto& logCommand = controller.commands[0];
    EXPECT_EQ(logCommand.opcode, 0x02);
    EXPECT_EQ(logCommand.nsid, 0xFFFFFFFFu);
    // The low byte is the log's number and the upper half the dword count less one: 7Fh is 127, so
    // 128 dwords of 4 bytes make 512.
    EXPECT_EQ(logCommand.cdw10, 0x007F0002u);  // 128 dwords of log 02h
    EXPECT_EQ(logCommand.data_len, 512u);
    EXPECT_EQ(controller.commands[1].opcode, 0x06);
    EXPECT_EQ(controller.commands[1].cdw10, 1u);
    EXPECT_EQ(controller.commands[1].data_len, 4096u);
}

TEST(NvmeSmartClientLinuxTests, FailedCommandsLeaveThePageAlone) {
    Machine machine;
    for (const int status : {-1, 0x4002}) {  // no privileges; the controller refuses the command
        FakeNvmeController controller;
        controller.status = status;
        auto device = host::makeLinuxNvmeSmartClient(machine.linuxRoot(), controller)->open(serviceFor("/dev/nvme0"));
        ASSERT_NE(device, nullptr);
        SmartPage log{};
        EXPECT_FALSE(device->readSmartLog(log)) << status;
        EXPECT_EQ(log, SmartPage{}) << status;
    }
}

TEST(SmartClientsFixtureTests, RecordedPagesAndVerdicts) {
    testsupport::TempDir machine;
    // The strings of a $data list are joined, so the ATA page starts 10 00 2a; a single string
    // works as well.
    testsupport::writeFile(machine / "smart/disk1.json", R"({
        "ata": {"thresholdExceeded": true, "data": {"$data": ["10 00", "2a"]}},
        "nvme": {"smartLog": {"$data": "00 3a 01"}}})");
    testsupport::writeFile(machine / "smart/disk2.json", R"({"ata": {"data": "not bytes"}})");
    testsupport::writeFile(machine / "smart/disk3.json", "{");

    auto ata = host::makeFixtureAtaSmartClient(machine.path());
    auto disk1 = ata->open(serviceFor("disk1"));
    ASSERT_NE(disk1, nullptr);
    EXPECT_EQ(disk1->returnStatus(), true);
    SmartPage page{};
    ASSERT_TRUE(disk1->readData(page));
    EXPECT_EQ(page[0], 0x10);
    EXPECT_EQ(page[2], 0x2A);
    EXPECT_EQ(page[3], 0);  // padded to a full page
    EXPECT_FALSE(disk1->readThresholds(page));  // not recorded: the read fails

    // An "ata" section is enough to open the disk, even though its data is unusable and it records
    // no verdict.
    auto disk2 = ata->open(serviceFor("disk2"));
    ASSERT_NE(disk2, nullptr);
    EXPECT_FALSE(disk2->returnStatus());
    EXPECT_FALSE(disk2->readData(page));

    // In turn: malformed JSON, no recording, a path that would lead to a real recording but is not
    // a plain name, and no name.
    for (const char* device : {"disk3", "disk9", "../smart/disk1", ""}) {
        EXPECT_EQ(ata->open(serviceFor(device)), nullptr) << device;
    }

    auto nvme = host::makeFixtureNvmeSmartClient(machine.path())->open(serviceFor("disk1"));
    ASSERT_NE(nvme, nullptr);
    ASSERT_TRUE(nvme->readSmartLog(page));
    EXPECT_EQ(page[1], 0x3A);
    host::NvmeIdentifyPage identity{};
    EXPECT_FALSE(nvme->identifyController(identity));
    EXPECT_EQ(host::makeFixtureNvmeSmartClient(machine.path())->open(serviceFor("disk2")), nullptr);
}

}  // namespace

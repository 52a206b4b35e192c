/*
 * Tests the programs that answer in place of smartctl and tmutil. The mapping of device arguments
 * and the refusal of SAT are called directly, with a small alias table or a given bus. The replay
 * tests run the bundled programs against a simulated machine's recordings and check the exit code
 * and the output, which for smartctl's JSON must state the same status.
 */
#include <gtest/gtest.h>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Smartctl/SmartctlStandIn.hpp"
#include "Support/BundleProgram.hpp"

namespace {

// Aliases as a Linux machine would resolve them: disk1 is sdb; disk7 names nothing present.
class TwoDisks : public host::DiskAliases {
public:
    host::DiskAliasTable table() override { return {}; }
    std::optional<host::ResolvedDevice> resolveDevicePath(std::string_view path) override {
        // The block and the raw spelling lead to one node. A path that is no alias comes back
        // unchanged, while nullopt stands for an alias without a disk.
        if (path == "/dev/disk1" || path == "/dev/rdisk1") return host::ResolvedDevice{"/dev/sdb", std::nullopt};
        if (path.starts_with("/dev/disk7")) return std::nullopt;
        return host::ResolvedDevice{std::string(path), std::nullopt};
    }
};

TEST(SmartctlStandInTests, AliasDeviceArgumentsBecomeNodes) {
    TwoDisks aliases;
    EXPECT_EQ(host::mapSmartctlDeviceArguments({"-a", "-j", "-d", "sat", "/dev/rdisk1"}, aliases),
              (std::vector<std::string>{"-a", "-j", "-d", "sat", "/dev/sdb"}));
    // An alias that cannot be resolved stays as typed instead of being dropped, and "disk1"
    // without /dev/ is not rewritten.
    EXPECT_EQ(host::mapSmartctlDeviceArguments({"-a", "/dev/disk7", "/dev/sda", "disk1"}, aliases),
              (std::vector<std::string>{"-a", "/dev/disk7", "/dev/sda", "disk1"}));
}

// The at() calls throw when the status is absent, so output of the wrong shape fails the test
// instead of reading as 0.
int exitStatusOf(const std::string& output) {
    return host::parseJson(output).at("smartctl").at("exit_status").get<int>();
}

TEST(SmartctlStandInTests, ReplaysRecordedRunsWithTheirExitStatus) {
    const auto mini = testsupport::onSimulatedMachine("mac-mini-usb-ssd-failing-hdd");
    const auto run = [&](const std::vector<std::string>& arguments) {
        return testsupport::runBundleProgram("Resources/bin/smartctl", arguments, mini);
    };

    const auto hdd = run({"-a", "-j", "/dev/disk1"});
    // 192 is 64 + 128, two of the flag bits in smartctl's exit status. It is not a failed run: the
    // attributes are still printed.
    EXPECT_EQ(hdd.exitCode, 192);  // error log and self-test log hold errors
    EXPECT_EQ(exitStatusOf(hdd.standardOutput), 192);
    EXPECT_TRUE(host::parseJson(hdd.standardOutput).contains("ata_smart_attributes"));

    // The USB disk answers only through SAT.
    const auto plain = run({"-a", "-j", "/dev/disk3"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_FALSE(host::parseJson(plain.standardOutput).contains("ata_smart_attributes"));
    const auto sat = run({"-a", "-j", "-d", "sat", "/dev/disk3"});
    EXPECT_EQ(sat.exitCode, 0);
    EXPECT_EQ(host::parseJson(sat.standardOutput).at("model_name"), "CT1000MX500SSD1");

    const auto test = run({"-t", "short", "/dev/disk0"});
    EXPECT_EQ(test.exitCode, 0);
    EXPECT_NE(test.standardOutput.find("Testing has begun."), std::string::npos);

    const auto missing = run({"-a", "-j", "/dev/disk9"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(exitStatusOf(missing.standardOutput), 2);
    // A test name that looks like a path is turned down with status 1, as is a call without a
    // device.
    EXPECT_EQ(run({"-t", "../../etc", "/dev/disk0"}).exitCode, 1);
    EXPECT_EQ(run({"-a"}).exitCode, 1);
}

// The SAT form reaches a drive only over a bus that carries ATA commands: elsewhere it is refused at once, as
// smartctl refuses it (exit status 2, the JSON form when asked); every other reading, and the SAT form on a bus
// that may carry it, is left to smartctl.
TEST(SmartctlStandInTests, TheSatFormIsRefusedWhereTheBusCannotCarryIt) {
    using host::BlockTransport;
    const std::vector<std::string> sat{"-a", "-j", "-d", "sat", "/dev/vda"};
    for (const auto bus : {BlockTransport::virtio, BlockTransport::nvme, BlockTransport::mmc, BlockTransport::xen,
                           BlockTransport::loop}) {
        const auto refused = host::satRefusal(sat, "/dev/vda", bus);
        // An assertion rather than an expectation, because the lines after it dereference the
        // optional.
        ASSERT_TRUE(refused.has_value()) << static_cast<int>(bus);
        EXPECT_EQ(refused->exitCode, 2);
        EXPECT_EQ(exitStatusOf(refused->standardOutput), 2);
    }
    // The joined option with a ",12" suffix counts as the SAT form too. Without -j the refusal is
    // plain text.
    const auto text = host::satRefusal({"-a", "--device=sat,12", "/dev/vda"}, "/dev/vda", BlockTransport::virtio);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->standardOutput,
              "Smartctl open device: /dev/vda [SAT] failed: a VirtIO disk carries no ATA commands\n");
    for (const auto bus : {BlockTransport::sata, BlockTransport::usb, BlockTransport::scsi, BlockTransport::unknown}) {
        // The arguments are the same as in the first loop, so the bus alone makes the difference.
        EXPECT_FALSE(host::satRefusal(sat, "/dev/sdb", bus).has_value()) << static_cast<int>(bus);
    }
    // Even on a VirtIO bus, nothing is refused unless SAT is asked for: neither without -d nor
    // with another type.
    EXPECT_FALSE(host::satRefusal({"-a", "-j", "/dev/vda"}, "/dev/vda", BlockTransport::virtio).has_value());
    EXPECT_FALSE(host::satRefusal({"-a", "-d", "nvme", "/dev/vda"}, "/dev/vda", BlockTransport::virtio).has_value());
}

TEST(TmutilStandInTests, ListsRecordedSnapshotsAndNoneOnLinux) {
    const auto recorded = testsupport::runBundleProgram("Resources/bin/tmutil", {"listlocalsnapshots", "/"},
                                                        testsupport::onSimulatedMachine("macbook-pro-nvme"));
    EXPECT_EQ(recorded.exitCode, 0);
    EXPECT_TRUE(recorded.standardOutput.starts_with("Snapshots for volume group containing disk /:\n"));
    EXPECT_NE(recorded.standardOutput.find("com.apple.TimeMachine.2024-06-02-101512.local"), std::string::npos);

    // Run without a simulated machine, the listing succeeds with no output at all, not even the
    // heading, so a caller sees no snapshots rather than an error. Deleting is refused with status
    // 1.
    const auto linux = testsupport::runBundleProgram("Resources/bin/tmutil", {"listlocalsnapshots", "/"});
    EXPECT_EQ(linux.exitCode, 0);
    EXPECT_EQ(linux.standardOutput, "");
    EXPECT_EQ(testsupport::runBundleProgram("Resources/bin/tmutil", {"deletelocalsnapshots", "/"}).exitCode, 1);
}

}  // namespace

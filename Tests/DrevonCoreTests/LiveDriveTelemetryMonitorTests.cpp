/*
 * Tests of turning cumulative driver counters into live rates, both on hand-made counters and on a
 * fake Linux tree. In the fixture tests a case edits a shared map of counters, moves a manual
 * clock and samples; a registry is rebuilt from the map when the monitor's reader asks for one. A
 * rate needs two samples of the same disk, so a case first takes a sample to set the baseline,
 * then changes counters and time. The Linux test instead counts read system calls, to show what a
 * sample costs. The last test calls the delta arithmetic directly, without a monitor or clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "DrevonCore/Engine/LiveDriveTelemetryMonitor.hpp"
#include "HostPlatform/Linux/BlockStatistics.hpp"
#include "HostPlatform/Registry/DiskStatisticsRegistry.hpp"
#include "Support/FakeLinuxTree.hpp"
#include "Support/ProcessIoCalls.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::KernelDriverTelemetry;
using drevon::LiveDriveTelemetryMonitor;
using namespace std::chrono_literals;

// Driver counters of the disks present, changed by the test between samples.
using Disks = std::map<std::string, KernelDriverTelemetry>;

// Builds a fresh tree per call: one root, and under it for each map entry a driver node holding
// the counters with the media node as its child. The media node carries the disk name and the
// driver node the statistics, so a reader has to link the two through the parent relation. An
// empty map gives a registry with the root alone.
host::IORegistry registryOf(const Disks& disks) {
    host::IORegistry registry;
    const auto root = registry.addEntry({"IORegistryEntry", "Root", {}, {}});
    for (const auto& [name, t] : disks) {
        const auto counter = [](std::uint64_t value) { return host::PropValue::fromUnsigned(value); };
        const host::PropDictionary stats{
            {"Operations (Read)", counter(t.readOperations)},   {"Operations (Write)", counter(t.writeOperations)},
            {"Bytes (Read)", counter(t.sessionBytesRead)},      {"Bytes (Write)", counter(t.sessionBytesWritten)},
            {"Errors (Read)", counter(t.readErrors)},           {"Errors (Write)", counter(t.writeErrors)},
            {"Retries (Read)", counter(t.readRetries)},         {"Retries (Write)", counter(t.writeRetries)},
            {"Total Time (Read)", counter(t.totalReadTimeNs)},  {"Total Time (Write)", counter(t.totalWriteTimeNs)},
        };
        const auto driver = registry.addEntry({"IOBlockStorageDriver", "d", {{"Statistics", stats}}, {}}, root);
        registry.addEntry({"IOMedia", "m", {{"BSD Name", name}, {"Whole", true}}, {}}, driver);
    }
    return registry;
}

class LiveDriveTelemetryMonitorTests : public testing::Test {
protected:
    // Declared before the monitor because members are initialised in declaration order and the
    // monitor's reader copies this pointer. The lambda shares the map itself, so edits made by a
    // test show up in the next sample.
    std::shared_ptr<Disks> disks = std::make_shared<Disks>();
    // The monitor must see this very clock, since tests advance it after the monitor is built; it
    // too has to be declared first.
    host::ManualClock clock;
    LiveDriveTelemetryMonitor monitor{
        drevon::KernelDriverTelemetryReader([disks = disks] { return registryOf(*disks); }), clock};
};

TEST_F(LiveDriveTelemetryMonitorTests, FirstSampleStartsAtZeroAndTheNextCarriesTheRates) {
    (*disks)["disk4"] = {.bsdName = "disk4", .readOperations = 1000, .writeOperations = 50,
                         .sessionBytesRead = 1 << 30, .totalReadTimeNs = 3'000'000'000, .totalWriteTimeNs = 9'000'000};
    // With no earlier sample there is no interval, so rates are 0 although the counters are
    // already large. Latency is still given, from lifetime totals: 3,000,000,000 ns over 1,000
    // reads is 3 ms. Mixing in the 50 writes would give about 2.87.
    const auto first = monitor.sampleDelta("disk4");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->readMBps, 0);
    EXPECT_EQ(first->writeIOPS, 0);
    EXPECT_DOUBLE_EQ(first->avgDeltaLatencyMs, 3.0);  // reads only, since the disk attached

    clock.advance(2s);
    auto& now = (*disks)["disk4"];
    now.sessionBytesRead += 10'485'760;
    now.sessionBytesWritten += 2'097'152;
    now.readOperations += 400;
    now.writeOperations += 100;
    now.totalReadTimeNs += 1'500'000'000;
    now.totalWriteTimeNs += 500'000'000;
    now.readErrors += 2;
    now.writeRetries += 3;
    // Over 2 s, 10,485,760 bytes read are 10 × 2^20, hence 5.0, so a megabyte here is 2^20 bytes.
    // Unlike the first sample, latency now covers reads and writes together: 2,000 ms over 500
    // operations is 4 ms.
    const auto second = monitor.sampleDelta("disk4");
    ASSERT_TRUE(second);
    EXPECT_DOUBLE_EQ(second->readMBps, 5.0);
    EXPECT_DOUBLE_EQ(second->writeMBps, 1.0);
    EXPECT_DOUBLE_EQ(second->readIOPS, 200.0);
    EXPECT_DOUBLE_EQ(second->writeIOPS, 50.0);
    EXPECT_DOUBLE_EQ(second->avgDeltaLatencyMs, 4.0);
    // The two sums take in both directions: the errors here came from reads, the retries from
    // writes.
    EXPECT_EQ(second->deltaErrors, 2u);
    EXPECT_EQ(second->deltaRetries, 3u);
    EXPECT_EQ(second->timestamp, clock.wallNow());
}

TEST_F(LiveDriveTelemetryMonitorTests, MonitorRemembersOneDiskOnly) {
    (*disks)["disk4"] = {.bsdName = "disk4", .sessionBytesRead = 1};
    (*disks)["disk5"] = {.bsdName = "disk5", .sessionBytesRead = 1};
    // In this sequence the disk asked for is never the one sampled just before, so there is no
    // usable baseline even when disk4 comes round again.
    for (const char* name : {"disk4", "disk5", "disk4"}) {
        clock.advance(1s);
        (*disks)["disk4"].sessionBytesRead += 1 << 20;
        (*disks)["disk5"].sessionBytesRead += 1 << 20;
        // Both counters grew by 1 MiB in the past second, so a baseline kept per disk would show a
        // non-zero rate on the third pass.
        EXPECT_EQ(monitor.sampleDelta(name)->readMBps, 0) << name;
    }
    clock.advance(1s);
    (*disks)["disk4"].sessionBytesRead += 1 << 20;
    // Second sample of disk4 in a row: 1 MiB in 1 s.
    EXPECT_DOUBLE_EQ(monitor.sampleDelta("disk4")->readMBps, 1.0);

    // After a reset the same growth over the same second reads as a first sample again.
    monitor.reset();
    clock.advance(1s);
    (*disks)["disk4"].sessionBytesRead += 1 << 20;
    EXPECT_EQ(monitor.sampleDelta("disk4")->readMBps, 0);
}

TEST_F(LiveDriveTelemetryMonitorTests, AbsentDiskGivesNothingAndLeavesTheRememberedDiskAlone) {
    (*disks)["disk4"] = {.bsdName = "disk4"};
    ASSERT_TRUE(monitor.sampleDelta("disk4"));
    clock.advance(1s);
    // The failed lookup must not touch the stored baseline. If it did, the next sample of disk4
    // would count as a first one and report 0 instead of 10 writes in 1 s.
    EXPECT_EQ(monitor.sampleDelta("disk9"), std::nullopt);
    (*disks)["disk4"].writeOperations = 10;
    EXPECT_DOUBLE_EQ(monitor.sampleDelta("disk4")->writeIOPS, 10.0);
}

TEST_F(LiveDriveTelemetryMonitorTests, SamplesTakenAlmostAtOnceDivideByAFloorOfFiftyMilliseconds) {
    (*disks)["disk4"] = {.bsdName = "disk4"};
    ASSERT_TRUE(monitor.sampleDelta("disk4"));
    clock.advance(10ms);
    (*disks)["disk4"].readOperations = 5;
    // 5 reads over 0.05 s make 100 per second; dividing by the real 10 ms would give 500.
    EXPECT_DOUBLE_EQ(monitor.sampleDelta("disk4")->readIOPS, 100.0);
}

// Counters of a Linux disk as /sys/block/X/stat gives them: reads, merged, sectors, ms, then the same for writes.
std::string statLine(std::uint64_t reads, std::uint64_t writes) {
    // Eight sectors per operation, which at the 512 bytes Linux counts a sector as is 4 KiB each.
    // The time fields stay 0.
    return fmt::format("{} 0 {} 0 {} 0 {} 0 0 0 0 0 0 0 0 0 0\n", reads, reads * 8, writes, writes * 8);
}

// Read system calls made by `work`.
template <class Work>
std::uint64_t readsOf(Work&& work) {
    // The count is for the whole process, so other reading done while the work runs would be
    // included. Compare results of this helper with one another rather than with fixed numbers.
    const auto before = testsupport::processIoCalls().reads;
    work();
    return testsupport::processIoCalls().reads - before;
}

// The sampler on a Linux machine: once the disk's node is known, a sample reads the disk's own counters and
// nothing else (no listing of the disks, no alias store), until a disk event says to look again.
TEST(LiveSamplingOnLinux, ASampleReadsTheDisksCountersOnlyUntilADiskEvent) {
    testsupport::TempDir dir("drevon-live-sampling");
    testsupport::FakeLinuxTree tree(dir / "root");
    const auto virtio = [](const char* name, const char* number, const char* slot, const char* sequence) {
        return testsupport::FakeDisk{name, number, fmt::format("pci0000:00/0000:00:{}.0/virtio{}", slot, slot),
                                     1 << 30, {{"diskseq", sequence}, {"stat", statLine(0, 0)}}};
    };
    tree.addDisk(virtio("vda", "254:0", "04", "1\n"));
    // This is the disk sampled below as disk9: its sequence number is 9, and the expected rates
    // come from its stat file. The other two are there so that a lookup has more than one
    // candidate.
    tree.addDisk(virtio("vdb", "254:16", "05", "9\n"));
    tree.addDisk(virtio("vdc", "254:32", "06", "12\n"));
    const host::LinuxRoot root{tree.root()};
    host::DiskStatisticsRegistry registry(root, dir / "aliases.json");
    host::ManualClock clock;
    // Here the reader is given the disk's name, unlike in the fixture, so the registry can answer
    // for that one disk.
    LiveDriveTelemetryMonitor monitor([&](std::string_view name) { return registry.registryOf(name); }, clock);

    // The yardstick: what a single read of the stat file costs. A failed ASSERT inside the lambda
    // leaves only the lambda, not the test.
    const auto oneStatRead = readsOf([&] { ASSERT_TRUE(host::readBlockStatistics(root, "vdb")); });
    const auto firstSample = readsOf([&] { ASSERT_TRUE(monitor.sampleDelta("disk9")); });
    EXPECT_GT(firstSample, oneStatRead) << "the first sample looks the disk up";
    for (std::uint64_t second = 1; second <= 5; ++second) {
        clock.advance(1s);
        // Totals are cumulative, so writing 100, 200, 300 reads at one-second steps gives a steady
        // 100 per second. The file is written outside the measured call.
        testsupport::writeFile(tree.root() / "sys/block/vdb/stat", statLine(100 * second, 10 * second));
        std::optional<drevon::LiveDriveIOSample> sample;
        EXPECT_EQ(readsOf([&] { sample = monitor.sampleDelta("disk9"); }), oneStatRead) << "sample " << second;
        ASSERT_TRUE(sample);
        EXPECT_DOUBLE_EQ(sample->readIOPS, 100.0);
        EXPECT_DOUBLE_EQ(sample->writeIOPS, 10.0);
    }

    // Drops what was known about the disk's node, so one sample pays for the lookup again and the
    // one after it is back to a single stat read.
    registry.disksChanged();
    clock.advance(1s);
    EXPECT_GT(readsOf([&] { ASSERT_TRUE(monitor.sampleDelta("disk9")); }), oneStatRead) << "looked up again";
    EXPECT_EQ(readsOf([&] { ASSERT_TRUE(monitor.sampleDelta("disk9")); }), oneStatRead);
}

// Counters can restart from a low value, and an unsigned subtraction would then wrap to a huge
// rate. Each counter is judged alone: reads fall from 5,000 to 20 and count as 0, while writes
// rise from 10 to 30 and still count as 20.
TEST(LiveDriveTelemetryDeltaTests, CountersThatWentDownCountAsNoChange) {
    const KernelDriverTelemetry before{.bsdName = "disk4", .readOperations = 5000, .writeOperations = 10,
                                       .sessionBytesRead = 1 << 30, .readErrors = 7,
                                       .totalReadTimeNs = 5'000'000'000};
    const KernelDriverTelemetry after{.bsdName = "disk4", .readOperations = 20, .writeOperations = 30,
                                      .sessionBytesRead = 4096, .readErrors = 1, .totalReadTimeNs = 1'000,
                                      .totalWriteTimeNs = 40'000'000};
    const auto sample = LiveDriveTelemetryMonitor::computeDelta(before, after, 1.0);
    EXPECT_EQ(sample.readMBps, 0);
    EXPECT_EQ(sample.readIOPS, 0);
    EXPECT_DOUBLE_EQ(sample.writeIOPS, 20.0);
    EXPECT_EQ(sample.deltaErrors, 0u);
    EXPECT_DOUBLE_EQ(sample.avgDeltaLatencyMs, 2.0);  // 40 ms over the 20 new writes

    // An interval that is not a number falls back to the 50 ms floor: 20 writes over 0.05 s are
    // 400 per second.
    EXPECT_DOUBLE_EQ(LiveDriveTelemetryMonitor::computeDelta(before, after, std::nan("")).writeIOPS, 400.0);
    // No operations in the interval gives a latency of 0 rather than a division by zero.
    EXPECT_EQ(LiveDriveTelemetryMonitor::computeDelta(after, after, 1.0).avgDeltaLatencyMs, 0);
}

}  // namespace

// The readers and the inspection pass on this machine, as a user without privileges: the kernel's
// counters are there for everyone, the drives' S.M.A.R.T. pages and other users' processes are not.
// A root run re-runs these tests as nobody, without groups, so no drive is ever opened.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>

#include "DrevonCore/Engine/DiskIOProcessInspector.hpp"
#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "DrevonCore/Engine/NativeATASmartReader.hpp"
#include "DrevonCore/Engine/NativeNVMeExtendedReader.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/OrdinaryAccountRun.hpp"

namespace {

constexpr const char* kUnprivilegedRun = "DREVON_TEST_UNPRIVILEGED_RUN";
constexpr const char* kSetpriv = "/usr/bin/setpriv";

// /sys/block/<name>/stat: reads, merges, sectors, milliseconds, then the same for writes.
std::optional<std::array<std::uint64_t, 8>> blockStat(const std::string& kernelName) {
    std::ifstream in("/sys/block/" + kernelName + "/stat");
    std::array<std::uint64_t, 8> fields{};
    for (auto& field : fields) {
        if (!(in >> field)) return std::nullopt;
    }
    return fields;
}

void expectWithin(std::uint64_t value, std::uint64_t before, std::uint64_t after, const char* what) {
    EXPECT_GE(value, before) << what;
    EXPECT_LE(value, after) << what;
}

// The counters of every present disk, by alias.
std::map<std::string, std::array<std::uint64_t, 8>> presentDiskStats(const host::DiskAliasTable& aliases) {
    std::map<std::string, std::array<std::uint64_t, 8>> stats;
    for (const auto& disk : aliases.disks) {
        if (const auto stat = disk.present ? blockStat(disk.kernelName) : std::nullopt) stats[disk.alias] = *stat;
    }
    return stats;
}

void checkReadersWithoutPrivileges() {
    // Other tests attach and detach loop devices meanwhile: the reading counts only when the same disks were
    // present before and after it, and it saw them all (a device still being set up by losetup may be in one
    // look and not in the next).
    const auto sameKeys = [](const auto& one, const auto& other) {
        return std::equal(one.begin(), one.end(), other.begin(), other.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; });
    };
    auto aliases = host::makeDiskAliases()->table();
    auto before = presentDiskStats(aliases);
    auto drivers = drevon::KernelDriverTelemetryReader().readAllDriverAndBridgeTelemetry().drivers;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const auto after = host::makeDiskAliases()->table();
        const auto stillThere = presentDiskStats(after);
        if (sameKeys(before, stillThere) && sameKeys(before, drivers)) break;
        aliases = after;
        before = stillThere;
        drivers = drevon::KernelDriverTelemetryReader().readAllDriverAndBridgeTelemetry().drivers;
    }

    EXPECT_EQ(drivers.size(), before.size());
    for (const auto& [alias, start] : before) {
        SCOPED_TRACE(alias);
        const auto found = drivers.find(alias);
        ASSERT_NE(found, drivers.end());
        const auto end = *blockStat(aliases.disk(alias)->kernelName);
        const auto& t = found->second;
        // Counters only grow while the disk stays attached, so each lies between the two readings.
        expectWithin(t.readOperations, start[0], end[0], "reads");
        expectWithin(t.sessionBytesRead, start[2] * 512, end[2] * 512, "bytes read");
        expectWithin(t.totalReadTimeNs, start[3] * 1'000'000, end[3] * 1'000'000, "read time");
        expectWithin(t.writeOperations, start[4], end[4], "writes");
        expectWithin(t.sessionBytesWritten, start[6] * 512, end[6] * 512, "bytes written");
        expectWithin(t.totalWriteTimeNs, start[7] * 1'000'000, end[7] * 1'000'000, "write time");
    }

    EXPECT_TRUE(drevon::NativeATASmartReader().readAllATASmartSnapshots().empty());
    EXPECT_TRUE(drevon::NativeNVMeExtendedReader().readAllNVMeTelemetry().empty());

    const auto processes = drevon::DiskIOProcessInspector().topDiskWriters(100000, 0);
    EXPECT_TRUE(std::any_of(processes.begin(), processes.end(),
                            [](const auto& item) { return item.pid == ::getpid(); }));
    for (const auto& item : processes) {
        struct stat info {};
        if (::stat(("/proc/" + std::to_string(item.pid)).c_str(), &info) != 0) continue;  // ended meanwhile
        EXPECT_EQ(info.st_uid, ::getuid()) << item.pid << " " << item.executablePath;
    }
}

// Re-runs one test of this program as nobody without groups; a run that is not root is skipped, as
// its groups might still open the drives.
void expectPassesAsNobody(const std::string& test) {
    if (::getuid() != 0) GTEST_SKIP() << "runs as root, which re-runs it as nobody";
    if (::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";

    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    testsupport::ProgramOptions options;
    options.environment[kUnprivilegedRun] = "1";
    const auto run =
        testsupport::runAsNobody(self, {"--gtest_filter=DriveReadersOnThisMachineTests." + test}, {}, options);
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("[  PASSED  ] 1 test"), std::string::npos) << run.standardOutput;
}

bool isSynthesizedRow(const drevon::SmartAttributeItem& row) {
    return row.code.starts_with("KRN-") || row.code.starts_with("USB-") || row.code.starts_with("HW-");
}

// Without privileges no drive answers with S.M.A.R.T. data, so every physical disk comes back as a
// status-only report graded on its kernel counters alone.
void checkInspectionPassWithoutPrivileges() {
    const auto aliases = host::makeDiskAliases()->table();
    std::map<std::string, std::array<std::uint64_t, 8>> before;
    for (const auto& disk : aliases.disks) {
        if (const auto stat = disk.present ? blockStat(disk.kernelName) : std::nullopt) before[disk.alias] = *stat;
    }
    const auto reports = drevon::SmartDiagnosticsEngine().inspectAllDrives(drevon::SmartMonitorSettings());

    for (const auto& report : reports) {
        SCOPED_TRACE(report.id);
        ASSERT_TRUE(before.contains(report.id));
        EXPECT_TRUE(report.smartSource == drevon::SmartTelemetrySource::diskutilBasic ||
                    report.smartSource == drevon::SmartTelemetrySource::unavailableUSBBridge);
        EXPECT_EQ(report.smartStatusRaw, "Not Supported");
        EXPECT_FALSE(report.nvmeTelemetry);
        EXPECT_FALSE(report.temperatureCelsius);
        EXPECT_TRUE(std::all_of(report.attributes.begin(), report.attributes.end(), isSynthesizedRow));
        // Graded on what was measured, never "Verified" by default.
        ASSERT_TRUE(report.healthScore);
        EXPECT_LE(*report.healthScore, 96);
        EXPECT_EQ(report.healthGrade, drevon::driveHealthGradeFrom(report.healthScore));

        ASSERT_TRUE(report.kernelTelemetry);
        const auto& start = before.at(report.id);
        const auto end = *blockStat(aliases.disk(report.id)->kernelName);
        expectWithin(report.kernelTelemetry->readOperations, start[0], end[0], "reads");
        expectWithin(report.kernelTelemetry->writeOperations, start[4], end[4], "writes");
        expectWithin(report.kernelTelemetry->sessionBytesWritten, start[6] * 512, end[6] * 512, "bytes written");
    }
    // The disk that holds "/" is a physical disk whenever "/" lives on one.
    if (const auto root = aliases.disk("disk0"); root && root->present && !root->kernelName.starts_with("loop")) {
        EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const auto& r) { return r.id == "disk0"; }));
    }
}

TEST(DriveReadersOnThisMachineTests, UnprivilegedUserReadsKernelCountersButNoDrivePages) {
    if (std::getenv(kUnprivilegedRun) != nullptr) return checkReadersWithoutPrivileges();
    expectPassesAsNobody("UnprivilegedUserReadsKernelCountersButNoDrivePages");
}

TEST(DriveReadersOnThisMachineTests, UnprivilegedInspectionGivesStatusOnlyReportsWithKernelCounters) {
    if (std::getenv(kUnprivilegedRun) != nullptr) return checkInspectionPassWithoutPrivileges();
    expectPassesAsNobody("UnprivilegedInspectionGivesStatusOnlyReportsWithKernelCounters");
}

}  // namespace

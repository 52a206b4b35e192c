// How often one command of the tool lists the disks: once, whatever the places in it that need the list.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Support/BundleProgram.hpp"
#include "Support/FileOpens.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

// Every run of the disk utility's `list -plist` on a simulated machine reads the machine's recorded list,
// in whichever process of the command runs it.
TEST(DiskListingCount, AnInspectionCommandListsTheDisksOnce) {
    testsupport::TempDir dir("drevon-listings");
    const auto machine = dir / "machine";
    fs::copy(testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd"), machine, fs::copy_options::recursive);
    testsupport::ProgramOptions options;
    options.machine = machine;
    options.environment["XDG_DATA_HOME"] = (dir / "data").string();
    testsupport::FileOpens opens({machine / "diskutil"});
    for (const auto& command :
         {std::vector<std::string>{"status", "--json"}, {"check"}, {"triage"}, {"audit"}}) {
        SCOPED_TRACE(command.front());
        const auto run = testsupport::drevon(command, options);
        EXPECT_LE(run.exitCode, 2) << run.standardError;
        EXPECT_EQ(opens.take()[machine / "diskutil/list.plist"], 1);
    }
}

// Naming a disk's volumes reads no drive: `blockers <disk>` lists the disks once and asks the drives nothing (no
// registry, no S.M.A.R.T. page), where an inspection of the same machine reads them.
TEST(DiskListingCount, BlockersOfADiskReadsNoDrive) {
    testsupport::TempDir dir("drevon-blocker-reads");
    const auto machine = dir / "machine";
    fs::copy(testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd"), machine, fs::copy_options::recursive);
    testsupport::ProgramOptions options;
    options.machine = machine;
    options.environment["XDG_DATA_HOME"] = (dir / "data").string();
    testsupport::FileOpens opens({machine, machine / "diskutil", machine / "smart"});
    // The reads of the drives (the registry, the S.M.A.R.T. pages) and of the disk list since the last call.
    const auto drivesRead = [&] {
        const auto seen = opens.take();
        int drives = 0;
        for (const auto& [path, count] : seen) {
            if (path == machine / "ioreg.json" || path.parent_path() == machine / "smart") drives += count;
        }
        const auto lists = seen.find(machine / "diskutil/list.plist");
        return std::pair(drives, lists == seen.end() ? 0 : lists->second);
    };

    const auto blockers = testsupport::drevon({"blockers", "disk3"}, options);
    EXPECT_EQ(blockers.exitCode, 0) << blockers.standardError;
    EXPECT_NE(blockers.standardOutput.find("(/Volumes/SSD BACKUP)"), std::string::npos) << blockers.standardOutput;
    EXPECT_EQ(drivesRead(), std::pair(0, 1));

    const auto inspection = testsupport::drevon({"check"}, options);
    EXPECT_LE(inspection.exitCode, 2) << inspection.standardError;
    EXPECT_GT(drivesRead().first, 0);
}

}  // namespace

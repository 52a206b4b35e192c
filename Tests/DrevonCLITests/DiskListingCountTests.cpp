// How often one command of the tool lists the disks: once, whatever the places in it that need the list.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

}  // namespace

// The rescue advice of triage, as root and as an ordinary account, names what the machine has: Pelorin only where
// the desktop hands it pelorin:// links, else GNU ddrescue with the commands that run it, or the package that
// brings it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/OrdinaryAccountRun.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramOptions;
using testsupport::ProgramRun;

const fs::path kDrevon = fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon";

// The line that tells a user of a failing medium what to clone it with.
std::string safetyLine(const ProgramRun& run) {
    const auto at = run.standardOutput.find("  ⚠ SAFETY:  ");
    if (at == std::string::npos) return "no safety line in: " + run.standardOutput;
    return run.standardOutput.substr(at, run.standardOutput.find('\n', at) - at);
}

const std::string kPelorin = "  ⚠ SAFETY:  DO NOT run fsck/First-Aid repair before cloning read-only with Pelorin!";
const std::string kDDRescue =
    "  ⚠ SAFETY:  DO NOT run fsck/First-Aid repair before cloning read-only with GNU ddrescue, fed with the mapfile of "
    "a surface scan (drevon scan <disk> --mapfile-out disk.map, then ddrescue -d -m disk.map <device> disk.img "
    "rescue.map, then ddrescue -d -r3 <device> disk.img rescue.map)!";
const std::string kNoDDRescue =
    "  ⚠ SAFETY:  DO NOT run fsck/First-Aid repair before cloning read-only with GNU ddrescue (not installed here; on "
    "Debian: apt install gddrescue), fed with the mapfile of a surface scan (drevon scan <disk> --mapfile-out "
    "disk.map)!";

class RescueAdvice : public ::testing::Test {
protected:
    // The failing recorded machine, with data folders of the test's own that do or do not hold a handler of
    // pelorin:// links, readable by every account.
    ProgramOptions surroundings(bool withHandler) {
        const auto data = folder_ / (withHandler ? "with" : "without");
        if (withHandler) {
            testsupport::writeFile(data / "applications/pelorin.desktop",
                                   "[Desktop Entry]\nType=Application\nName=Pelorin\nExec=/bin/true %u\n"
                                   "MimeType=x-scheme-handler/pelorin;\n");
        }
        fs::create_directories(data);
        fs::permissions(folder_.path(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
        auto options = testsupport::onSimulatedMachine("mac-mini-usb-ssd-failing-hdd");
        options.environment["XDG_DATA_DIRS"] = data.string();
        return options;
    }

    testsupport::TempDir folder_{"drevon-rescue-advice"};
};

TEST_F(RescueAdvice, TriageNamesPelorinOnlyWhereItsLinksHaveAnApplication) {
    const bool ddrescueHere = testsupport::runProgram("/bin/sh", {"-c", "command -v ddrescue || test -x /usr/sbin/ddrescue"}).exitCode == 0;
    for (const bool withHandler : {true, false}) {
        SCOPED_TRACE(withHandler ? "handler" : "no handler");
        const auto expected = withHandler ? kPelorin : ddrescueHere ? kDDRescue : kNoDDRescue;
        EXPECT_EQ(safetyLine(testsupport::runProgram(kDrevon, {"triage"}, surroundings(withHandler))), expected);
        if (testsupport::ordinaryAccountUnavailable()) continue;
        EXPECT_EQ(safetyLine(testsupport::runAsNobody(kDrevon, {"triage"}, {}, surroundings(withHandler))), expected)
            << "nobody";
    }
}

// Without ddrescue (hidden in a mount namespace of the run's own), the advice says how to get it.
TEST_F(RescueAdvice, WithoutDDRescueTheAdviceNamesThePackage) {
    if (::geteuid() != 0) GTEST_SKIP() << "hides ddrescue in a mount namespace of its own, which needs root";
    std::string hide;
    for (const char* place : {"/usr/bin/ddrescue", "/bin/ddrescue", "/usr/sbin/ddrescue", "/sbin/ddrescue",
                              "/usr/local/bin/ddrescue"}) {
        if (fs::exists(place)) hide += std::string("mount --bind /dev/null ") + place + " && ";
    }
    const auto run = testsupport::runProgram(
        "/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c", hide + "exec \"$0\" triage",
                             kDrevon.string()},
        surroundings(false));
    EXPECT_EQ(safetyLine(run), kNoDDRescue) << run.standardError;
}

}  // namespace

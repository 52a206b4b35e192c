// The rescue advice of triage, as root and as an ordinary account, names what the machine has: Pelorin only where
// the desktop hands it pelorin:// links, else GNU ddrescue with the commands that run it, or the package that
// brings it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/OrdinaryAccountRun.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramOptions;
using testsupport::ProgramRun;

const fs::path kDrevon = fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon";

// The line that tells a user of a failing medium what to clone it with, and the drive it is told for.
struct Advice {
    std::string drive;
    std::string line;
};

Advice safetyAdvice(const ProgramRun& run) {
    const auto text = "\n" + run.standardOutput;
    const auto at = text.find("  ⚠ SAFETY:  ");
    if (at == std::string::npos) return {"", "no safety line in: " + text};
    const auto header = text.rfind("\n[", at);
    const auto drive = header == std::string::npos ? std::string() : text.substr(header + 2, text.find(']', header) - header - 2);
    return {drive, text.substr(at, text.find('\n', at) - at)};
}

const std::string kPelorin = "  ⚠ SAFETY:  DO NOT run fsck/First-Aid repair before cloning read-only with Pelorin!";
// The drive's own steps, the tool named by the path it was run from: they run as they are copied.
std::string ddrescueAdvice(const std::string& drive) {
    const auto scan = kDrevon.string() + " scan " + drive + " --mapfile-out " + drive + ".map";
    const auto image = " /dev/" + drive + " " + drive + ".img " + drive + ".rescue.map";
    // ddrescue by the path it was found at: a shell whose PATH lacks its folder runs it too.
    const auto ddrescue = vyra::shellWord(drevon::RescueToolsFound::withPelorinAnswer(false).ddrescue.value_or("ddrescue").string());
    return "  ⚠ SAFETY:  DO NOT run fsck/First-Aid repair before cloning read-only with GNU ddrescue, fed with the "
           "mapfile of a surface scan (" + scan + ", then " + ddrescue + " -d -m " + drive + ".map" + image +
           ", then " + ddrescue + " -d -r3" + image + ")!";
}
std::string noDDRescueAdvice(const std::string& drive) {
    return "  ⚠ SAFETY:  DO NOT run fsck/First-Aid repair before cloning read-only with GNU ddrescue (not installed "
           "here; on Debian: apt install gddrescue), fed with the mapfile of a surface scan (" + kDrevon.string() +
           " scan " + drive + " --mapfile-out " + drive + ".map)!";
}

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
        const auto advice = safetyAdvice(testsupport::runProgram(kDrevon, {"triage"}, surroundings(withHandler)));
        ASSERT_TRUE(host::parseDiskAlias(advice.drive)) << advice.line;
        const auto expected = withHandler     ? kPelorin
                              : ddrescueHere ? ddrescueAdvice(advice.drive)
                                             : noDDRescueAdvice(advice.drive);
        EXPECT_EQ(advice.line, expected);
        if (testsupport::ordinaryAccountUnavailable()) continue;
        EXPECT_EQ(safetyAdvice(testsupport::runAsNobody(kDrevon, {"triage"}, {}, surroundings(withHandler))).line,
                  expected)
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
    const auto advice = safetyAdvice(run);
    EXPECT_EQ(advice.line, noDDRescueAdvice(advice.drive)) << run.standardError;
}

}  // namespace

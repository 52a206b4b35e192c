// The rescue advice names what this machine has: Pelorin where the desktop hands it pelorin:// links, else GNU
// ddrescue with the commands that run it, or the package that brings it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Services/DrevonToolPath.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace drevon {
namespace {

TEST(RescueCloneTool, TheAdviceNamesTheToolThisMachineHas) {
    // The command-line tool by the path it runs from, so the steps run as they are copied.
    const auto drevon = vyra::shellWord(drevonToolPath().string());
    const struct {
        const char* name;
        RescueToolsFound found;
        std::string en;
        std::string tr;
    } cases[] = {
        {"links go to Pelorin", {true, std::nullopt}, "with Pelorin", "Pelorin ile"},
        {"ddrescue installed",
         {false, "/usr/bin/ddrescue"},
         "with GNU ddrescue, fed with the mapfile of a surface scan (" + drevon +
             " scan <disk> --mapfile-out disk.map, then ddrescue -d -m disk.map <device> disk.img rescue.map, then "
             "ddrescue -d -r3 <device> disk.img rescue.map)",
         "GNU ddrescue ile, bir yüzey taramasının haritasını vererek (" + drevon +
             " scan <disk> --mapfile-out disk.map, ardından ddrescue -d -m disk.map <device> disk.img rescue.map, "
             "sonra ddrescue -d -r3 <device> disk.img rescue.map)"},
        {"nothing installed",
         {false, std::nullopt},
         "with GNU ddrescue (not installed here; on Debian: apt install gddrescue), fed with the mapfile of a surface "
         "scan (" + drevon + " scan <disk> --mapfile-out disk.map)",
         "GNU ddrescue ile (burada kurulu değil; Debian'da: apt install gddrescue), bir yüzey taramasının haritasını "
         "vererek (" + drevon + " scan <disk> --mapfile-out disk.map)"},
    };
    for (const auto& [name, found, en, tr] : cases) {
        const auto tool = rescueCloneTool(found);
        EXPECT_EQ(tool.en, en) << name;
        EXPECT_EQ(tool.tr, tr) << name;
    }
}

// Where the drive is known its identifier and device node stand in the steps.
TEST(RescueCloneTool, AKnownDrivesStepsNameItAndItsDevice) {
    const auto drevon = vyra::shellWord(drevonToolPath().string());
    const auto device = rescueDeviceNode("/dev/disk4");
    const auto name = std::filesystem::path(device).filename().string();
    const auto expected = "with GNU ddrescue, fed with the mapfile of a surface scan (" + drevon +
                          " scan disk4 --mapfile-out disk4.map, then ddrescue -d -m disk4.map " + device + " " + name +
                          ".img " + name + ".rescue.map, then ddrescue -d -r3 " + device + " " + name + ".img " +
                          name + ".rescue.map)";
    const RescueToolsFound ddrescue{false, "/usr/bin/ddrescue"};
    EXPECT_EQ(rescueCloneTool(ddrescue, "disk4").en, expected);
    // What is no disk identifier keeps the placeholders rather than naming a device that is not there.
    EXPECT_EQ(rescueCloneTool(ddrescue, "../etc").en, rescueCloneTool(ddrescue).en);
}

TEST(RescueCloneTool, TheCloneCommandReadsTheScannedAreasFirstAndQuotesWhatTheShellWouldSplit) {
    EXPECT_EQ(ddrescueCloneCommand("/dev/sdc", "/home/ada/My Scans/sdc.scan.map"),
              "ddrescue -d -m '/home/ada/My Scans/sdc.scan.map' /dev/sdc sdc.img sdc.rescue.map && "
              "ddrescue -d -r3 /dev/sdc sdc.img sdc.rescue.map");
}

// The desktop's own answer, read from its lists and entries in the data folders the environment names (each case
// its own), and read again once they changed.
TEST(RescueCloneTool, PelorinCountsOnlyWhereAnApplicationThatIsNoBrowserTakesItsLinks) {
    testsupport::TempDir home("drevon-scheme-home");
    const testsupport::ScopedEnv own("XDG_DATA_HOME", (home / "data").string());
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
    const testsupport::ScopedEnv configs("XDG_CONFIG_DIRS", (home / "configs").string());
    const struct {
        const char* name;
        std::optional<std::string> entry;  // the desktop entry's types and categories
        bool takesLinks;
    } cases[] = {
        {"no entry", std::nullopt, false},
        {"Pelorin's entry", "MimeType=x-scheme-handler/pelorin;\nCategories=Utility;", true},
        {"a browser that also takes the links", "MimeType=x-scheme-handler/https;x-scheme-handler/pelorin;", false},
        {"a browser by its category", "MimeType=x-scheme-handler/pelorin;\nCategories=Network;WebBrowser;", false},
    };
    for (const auto& [name, entry, takesLinks] : cases) {
        testsupport::TempDir data("drevon-scheme-handlers");
        if (entry) {
            testsupport::writeFile(data / "applications/pelorin.desktop",
                                   "[Desktop Entry]\nType=Application\nName=Pelorin\nExec=/bin/true %u\n" + *entry +
                                       "\n");
        }
        const testsupport::ScopedEnv folders("XDG_DATA_DIRS", data.path().string());
        EXPECT_EQ(RescueToolsFound::onThisMachine().pelorinTakesLinks, takesLinks) << name;
        // Uninstalled in the same environment: no answer of before stands.
        std::filesystem::remove_all(data / "applications");
        EXPECT_FALSE(RescueToolsFound::onThisMachine().pelorinTakesLinks) << name << ", removed";
    }
}

}  // namespace
}  // namespace drevon

// The rescue advice names what this machine has: Pelorin where the desktop hands it pelorin:// links, else GNU
// ddrescue with the commands that run it, or the package that brings it.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Services/DrevonToolPath.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/RecordedMac.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace drevon {
namespace {

// The found tools are passed in by hand, so the expected advice does not depend on what is
// installed where the test runs. The cases cover Pelorin, ddrescue at two paths, and neither.
TEST(RescueCloneTool, TheAdviceNamesTheToolThisMachineHas) {
    // A recorded Mac, where disk4 is its own device node. The command-line tool and ddrescue by the paths they run
    // from, so the steps run as they are copied whatever the shell's PATH.
    const testsupport::OnRecordedMac machine;
    // The path of the command-line tool differs between machines, so it is worked out and quoted
    // here and then built into the expected texts.
    const auto drevon = vyra::shellWord(drevonToolPath().string());
    // Joins the two expected commands with a bar, which is a separator for first() and rest() and
    // not a shell pipe; a ddrescue path containing a bar would split in the wrong place. The first
    // run is limited by the scan's mapfile, and the second goes on with the same image and rescue
    // map and retries bad areas three times.
    const auto runs = [&](const std::string& ddrescue) {
        return ddrescue + " -d -m disk4.map /dev/disk4 disk4.img disk4.rescue.map|" + ddrescue +
               " -d -r3 /dev/disk4 disk4.img disk4.rescue.map";
    };
    const auto first = [](const std::string& both) { return both.substr(0, both.find('|')); };
    const auto rest = [](const std::string& both) { return both.substr(both.find('|') + 1); };
    const auto sbin = runs("/sbin/ddrescue");
    // The quotes belong to the expected command alone: the matching case passes the bare path, so
    // the quoting has to come from the tested code.
    const auto spaced = runs("'/opt/rescue tools/ddrescue'");
    const struct {
        const char* name;
        RescueToolsFound found;
        std::string en;
        std::string tr;
    } cases[] = {
        {"links go to Pelorin", {true, std::nullopt}, "with Pelorin", "Pelorin ile"},
        {"ddrescue outside a user's PATH",
         {false, "/sbin/ddrescue"},
         "with GNU ddrescue, fed with the mapfile of a surface scan (" + drevon +
             " scan disk4 --mapfile-out disk4.map, then " + first(sbin) + ", then " + rest(sbin) + ")",
         "GNU ddrescue ile, bir yüzey taramasının haritasını vererek (" + drevon +
             " scan disk4 --mapfile-out disk4.map, ardından " + first(sbin) + ", sonra " + rest(sbin) + ")"},
        {"ddrescue in a folder with a space",
         {false, "/opt/rescue tools/ddrescue"},
         "with GNU ddrescue, fed with the mapfile of a surface scan (" + drevon +
             " scan disk4 --mapfile-out disk4.map, then " + first(spaced) + ", then " + rest(spaced) + ")",
         "GNU ddrescue ile, bir yüzey taramasının haritasını vererek (" + drevon +
             " scan disk4 --mapfile-out disk4.map, ardından " + first(spaced) + ", sonra " + rest(spaced) + ")"},
        {"nothing installed",
         {false, std::nullopt},
         "with GNU ddrescue (not installed here; on Debian: apt install gddrescue), fed with the mapfile of a surface "
         "scan (" + drevon + " scan disk4 --mapfile-out disk4.map)",
         "GNU ddrescue ile (burada kurulu değil; Debian'da: apt install gddrescue), bir yüzey taramasının haritasını "
         "vererek (" + drevon + " scan disk4 --mapfile-out disk4.map)"},
    };
    for (const auto& [name, found, en, tr] : cases) {
        const auto tool = rescueCloneTool(found, "disk4");
        EXPECT_EQ(tool.en, en) << name;
        EXPECT_EQ(tool.tr, tr) << name;
    }
}

// Where the drive cannot be told the advice says so: no commands with blanks to fill in, none for a device that
// is not there.
TEST(RescueCloneTool, ADriveThatCannotBeToldGetsNoCommands) {
    const auto drevon = vyra::shellWord(drevonToolPath().string());
    // Tried with and without ddrescue, since the missing-tool text takes another route. The drives
    // are none at all, an empty name, a path and a name followed by a shell command; the last must
    // be refused, not quoted into a command.
    for (const RescueToolsFound& found : {RescueToolsFound{false, "/usr/bin/ddrescue"}, RescueToolsFound{false, {}}}) {
        for (const std::optional<std::string>& drive : {std::optional<std::string>(), std::optional<std::string>(""),
                                                       std::optional<std::string>("../etc"),
                                                       std::optional<std::string>("disk4; rm -rf ~")}) {
            SCOPED_TRACE(drive.value_or("(none)") + (found.ddrescue ? ", ddrescue installed" : ""));
            EXPECT_FALSE(driveRescueSteps(found.ddrescue, drive));
            const auto tool = rescueCloneTool(found, drive);
            // Neither language may hold a placeholder in angle brackets, a scan command or
            // ddrescue's " -d " option.
            for (const auto* text : {&tool.en, &tool.tr}) {
                EXPECT_EQ(text->find('<'), std::string::npos) << *text;
                EXPECT_EQ(text->find(drevon + " scan"), std::string::npos) << *text;
                EXPECT_EQ(text->find(" -d "), std::string::npos) << *text;
            }
            EXPECT_NE(tool.en.find("could not be told here, so no commands are given"), std::string::npos) << tool.en;
            EXPECT_NE(tool.tr.find("belirlenemedi, bu yüzden komut verilmiyor"), std::string::npos) << tool.tr;
        }
    }
}

// On this machine an identifier is an alias of a kernel device: the steps clone that device, and an identifier
// that names no device now (a drive unplugged, an alias never handed out) gets no commands, only the reason.
TEST(RescueCloneTool, OnThisMachineTheStepsNameTheDeviceBehindTheAliasAndNoneWhereThereIsNone) {
    const RescueToolsFound ddrescue{false, "/usr/bin/ddrescue"};
    // Shared by two cases: a name that stands for no device, and the alias of an image after it
    // was detached. Both the plain and the "r" form of the device path must lead nowhere, and the
    // full text is compared with and without ddrescue.
    const auto expectNoDeviceAdvice = [&](const std::string& drive) {
        SCOPED_TRACE(drive);
        EXPECT_EQ(rescueDeviceNode("/dev/" + drive), std::nullopt);
        EXPECT_EQ(rescueDeviceNode("/dev/r" + drive), std::nullopt);
        EXPECT_FALSE(driveRescueSteps(ddrescue.ddrescue, drive));
        const auto installed = rescueCloneTool(ddrescue, drive);
        EXPECT_EQ(installed.en, "with GNU ddrescue, fed with the mapfile of a surface scan of the drive (" + drive +
                                    " is not attached to this machine now, so no commands are given)");
        EXPECT_EQ(installed.tr, "GNU ddrescue ile, sürücünün bir yüzey taramasının haritasını vererek (" + drive +
                                    " şu an bu makineye bağlı değil, bu yüzden komut verilmiyor)");
        const auto missing = rescueCloneTool(RescueToolsFound{}, drive);
        EXPECT_EQ(missing.en, "with GNU ddrescue (not installed here; on Debian: apt install gddrescue), fed with the "
                              "mapfile of a surface scan of the drive (" + drive +
                                  " is not attached to this machine now, so no commands are given)");
        EXPECT_EQ(missing.tr, "GNU ddrescue ile (burada kurulu değil; Debian'da: apt install gddrescue), sürücünün bir "
                              "yüzey taramasının haritasını vererek (" + drive +
                                  " şu an bu makineye bağlı değil, bu yüzden komut verilmiyor)");
    };
    expectNoDeviceAdvice("disk987654321");

    testsupport::TempDir folder("rescue-node");
    const auto image = folder / "drive.img";
    // resize_file works on an existing file, so an empty one is written first and then grown to 4
    // << 20, which is 4,194,304 bytes.
    testsupport::writeFile(image, "");
    std::filesystem::resize_file(image, 4 << 20);
    testsupport::AttachedImage attached(image);
    // Attaching an image may not be possible where the test runs. The rest is then skipped with
    // the reason, while the checks above have already run.
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto alias = host::makeDiskAliases()->table().aliasOf(attached.kernelName());
    ASSERT_TRUE(alias) << attached.kernelName();
    const auto node = "/dev/" + attached.kernelName();
    EXPECT_EQ(rescueDeviceNode("/dev/" + *alias), node);
    EXPECT_EQ(rescueDeviceNode("/dev/r" + *alias), node);
    const auto steps = driveRescueSteps(ddrescue.ddrescue, *alias);
    ASSERT_TRUE(steps);
    // The two names have separate places: the scan's mapfile is named after the alias, while the
    // device, image and rescue map use the kernel name. With alias disk7 for loop0 the command
    // would end in "-m disk7.map /dev/loop0 loop0.img loop0.rescue.map".
    EXPECT_EQ(steps->first, "/usr/bin/ddrescue -d -m " + *alias + ".map " + node + " " + attached.kernelName() +
                                ".img " + attached.kernelName() + ".rescue.map");
    EXPECT_EQ(steps->rest, "/usr/bin/ddrescue -d -r3 " + node + " " + attached.kernelName() + ".img " +
                               attached.kernelName() + ".rescue.map");

    // The detach must succeed before the last check, which expects the same alias that just gave
    // commands to give none.
    ASSERT_TRUE(attached.detach());
    expectNoDeviceAdvice(*alias);
}

TEST(RescueCloneTool, TheCloneCommandReadsTheScannedAreasFirstAndQuotesWhatTheShellWouldSplit) {
    // The mapfile path has a space and is quoted, and the output names come from the last part of
    // the device path: /dev/sdc gives sdc.img and sdc.rescue.map. With && the second run starts
    // only if the first succeeded, and both must use the same image and rescue map for it to
    // continue the work.
    EXPECT_EQ(ddrescueCloneCommand("/usr/bin/ddrescue", "/dev/sdc", "/home/ada/My Scans/sdc.scan.map"),
              "/usr/bin/ddrescue -d -m '/home/ada/My Scans/sdc.scan.map' /dev/sdc sdc.img sdc.rescue.map && "
              "/usr/bin/ddrescue -d -r3 /dev/sdc sdc.img sdc.rescue.map");
}

// The desktop's own answer, read from its lists and entries in the data folders the environment names (each case
// its own), and read again once they changed.
TEST(RescueCloneTool, PelorinCountsOnlyWhereAnApplicationThatIsNoBrowserTakesItsLinks) {
    testsupport::TempDir home("drevon-scheme-home");
    // Points the user's data and configuration folders into the test's own folder, so that link
    // handlers chosen on the machine running the test do not decide the result.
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
        // A new folder for each case, so an entry written for one cannot be found by the next.
        testsupport::TempDir data("drevon-scheme-handlers");
        // The first case writes no desktop entry at all. The others share name and command and
        // differ just in link types and categories, so those alone decide between application and
        // browser.
        if (entry) {
            testsupport::writeFile(data / "applications/pelorin.desktop",
                                   "[Desktop Entry]\nType=Application\nName=Pelorin\nExec=/bin/true %u\n" + *entry +
                                       "\n");
        }
        const testsupport::ScopedEnv folders("XDG_DATA_DIRS", data.path().string());
        // Two signs of a browser are tried: handling https links too, and the WebBrowser category.
        // Either one outweighs the entry's claim to pelorin links.
        EXPECT_EQ(RescueToolsFound::onThisMachine().pelorinTakesLinks, takesLinks) << name;
        // Uninstalled in the same environment: no answer of before stands.
        std::filesystem::remove_all(data / "applications");
        // For Pelorin's own entry the answer has to turn from true to false within the same
        // environment, which an answer remembered from the first call would fail.
        EXPECT_FALSE(RescueToolsFound::onThisMachine().pelorinTakesLinks) << name << ", removed";
    }
}

}  // namespace
}  // namespace drevon

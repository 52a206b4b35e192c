// scan, verify, verify-capacity, consistency, cache-cliff, seek-test and selftest run as the whole
// program: the write and read tests on temporary folders of this machine, the others on the simulated
// machines and their disk images.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/MountedImage.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/TempDir.hpp"
#include "Support/TextOccurrences.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramOptions;
using testsupport::ProgramRun;
using testsupport::drevon;
using testsupport::drevonOn;

// Given to drevonOn and machineFolder, so the disk and volume names in the tests below are this
// machine's. disk99 and /Volumes/Nowhere must stay unknown to it, because tests rely on their
// being refused.
const std::string kMacMini = "mac-mini-usb-ssd-failing-hdd";

// Counts the direct entries, hidden ones included, so a leftover temporary file with a leading dot
// is noticed too. Subfolders count as one entry, and a folder that does not exist throws.
std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A folder with `count` files of `bytes` bytes each.
void fillFolder(const fs::path& folder, int count, std::size_t bytes) {
    // The pattern repeats every 256 bytes and is shifted by the file's number, so neighbouring
    // files differ in every byte: byte 9 of file 2 is (9 * 31 + 2) & 0xff = 281 & 0xff = 25. Each
    // file is written out in full, which gives the read tests stored data instead of holes.
    for (int i = 0; i < count; ++i) {
        std::string content(bytes, '\0');
        for (std::size_t b = 0; b < bytes; ++b) content[b] = static_cast<char>((b * 31 + i) & 0xff);
        testsupport::writeFile(folder / ("file" + std::to_string(i) + ".bin"), content);
    }
}

// A word that starts with "-" is not taken as a target, so "-x" and "--json" alone lead to the
// usage text just as no argument does.
TEST(TestCommands, UsageWithoutATarget) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"scan"}, "Usage: drevon scan <path|diskID> [--mode quick|deep|full|reverse|butterfly|random|files] "
                   "[--start 0] [--end 100] [--csv-out file.csv] [--mapfile-out file.map]\n"},
        {{"scan", "--json", "-x"}, "Usage: drevon scan "},
        {{"verify"}, "Usage: drevon verify <disk-id-or-mount-path>\n"},
        {{"verify", "-x"}, "Usage: drevon verify <disk-id-or-mount-path>\n"},
        {{"verify-capacity", "--json"}, "Usage: drevon verify-capacity <writable-mount-or-folder> [--mb 32]\n"},
        {{"consistency"}, "Usage: drevon consistency <folder-or-mount-or-file> [--mb 64]\n"},
        {{"cache-cliff"}, "Usage: drevon cache-cliff <writable-folder-or-mount> [--mb 512]\n"},
        {{"seek-test"}, "Usage: drevon seek-test <folder-or-mount-or-file>\n"},
    };
    for (const auto& [arguments, usage] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const auto run = drevon(arguments);
        // Status 2 means that the call itself could not be used, here and for an unknown disk
        // further down; a test that started and failed ends with 1. Standard output stays empty,
        // so a script reading it does not take the usage text for a result.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.standardOutput, "");
        // Compared by its start, which lets the second scan case give only the first words and
        // leaves room for text after the usage line.
        EXPECT_TRUE(run.standardError.starts_with(usage)) << run.standardError;
    }
}

// Runs both write tests on one folder, one after the other. The folder is counted after each, so
// files left by the first are not blamed on the second.
TEST(TestCommands, WriteTestsPrintTheirVerdictAndLeaveNothingBehind) {
    testsupport::TempDir folder("drevon-write");
    const auto capacity = drevon({"verify-capacity", folder.path().string(), "--mb", "4"});
    EXPECT_EQ(capacity.exitCode, 0) << capacity.standardError;
    const auto capacityLines = testsupport::linesOf(capacity.standardOutput);
    ASSERT_EQ(capacityLines.size(), 2u) << capacity.standardOutput;
    EXPECT_TRUE(capacityLines[0].starts_with("Capacity Integrity Verification [PASSED]: ")) << capacityLines[0];
    EXPECT_TRUE(capacityLines[1].starts_with("  Write: ")) << capacityLines[1];
    // The 4 MiB asked for must all be read back: a run that stopped early would show a smaller
    // first number even with no corruption.
    EXPECT_TRUE(capacityLines[1].ends_with(" | Verified: 4/4 MiB | Corrupt: 0")) << capacityLines[1];
    EXPECT_EQ(entriesIn(folder.path()), 0u);

    const auto cliff = drevon({"cache-cliff", folder.path().string(), "--mb", "64"});
    EXPECT_EQ(cliff.exitCode, 0) << cliff.standardError;
    const auto cliffLines = testsupport::linesOf(cliff.standardOutput);
    ASSERT_EQ(cliffLines.size(), 3u) << cliff.standardOutput;
    // Ten chunks of 6 MiB rather than four of 16, whose last carries the closing flush: long enough to tell.
    EXPECT_TRUE(cliffLines[0].starts_with("Sustained SLC Cache Cliff Profile: " + folder.path().filename().string() +
                                          " (60 MiB in "))
        << cliffLines[0];
    // Either verdict is accepted, since it depends on the speed of the disk under the temporary
    // folder; only the form of the line is fixed.
    EXPECT_TRUE(cliffLines[1].starts_with("  Verdict: STEADY SUSTAINED WRITE") ||
                cliffLines[1].starts_with("  Verdict: SLC CACHE CLIFF"))
        << cliffLines[1];
    EXPECT_TRUE(cliffLines[2].starts_with("  Burst Peak: ")) << cliffLines[2];
    EXPECT_EQ(entriesIn(folder.path()), 0u);

    // The arguments are complete here and only the folder is missing, so the status is 1 and not
    // the 2 of a usage error.
    const auto missing = drevon({"verify-capacity", (folder / "missing").string(), "--mb", "4"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.standardError.starts_with("Capacity test error: ")) << missing.standardError;
}

// A folder the write tests cannot use is refused in words that say why: no permission (the folder is root's and the
// run is for another user), a read-only file system, a folder in memory; never an errno, never a full volume or a
// busy disk.
TEST(TestCommands, WriteTestsSayWhyAFolderCannotBeTested) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts and another user's rights need root";
    testsupport::TempDir dir("drevon-write");
    // The parent is made 0755 as well, so that user 65534 can get through it to "roots" and is
    // stopped by that folder's missing write right, not on the way there.
    testsupport::makeFolder(dir.path(), 0, 0755);
    testsupport::makeFolder(dir / "roots", 0, 0755);
    testsupport::makeFolder(dir / "read-only", 0, 0755);
    testsupport::makeFolder(dir / "memory", 0, 0755);
    const auto readOnly = (dir / "read-only").string();
    const auto memory = (dir / "memory").string();
    // Binding the folder onto itself makes it a mount of its own, which can then be made read-only
    // without touching the file system around it. This is the last check that leaves the test on
    // failure: nothing is mounted yet, while a later early return would skip the unmounts at the
    // end.
    ASSERT_EQ(::mount(readOnly.c_str(), readOnly.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    // A second call is needed because Linux does not apply MS_RDONLY in the call that creates a
    // bind mount. The result is kept rather than asserted, so where the remount is refused just
    // that case is left out.
    const bool remounted = ::mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    // At 1 MiB it is smaller than the 4 and 64 MiB asked for below, so a command that began to
    // write would run into a full volume instead of naming the tmpfs.
    const bool inMemory = ::mount("drevon-test", memory.c_str(), "tmpfs", 0, "size=1m") == 0;
    struct Case {
        const char* name;
        std::string folder;
        std::map<std::string, std::string> environment;
        std::string capacity, cliff;  // what each command says after its error prefix
    };
    // sudo sets these variables to the user who called it, so they tell a program running as root
    // whom it works for.
    const std::map<std::string, std::string> forOtherUser{{"SUDO_UID", "65534"}, {"SUDO_GID", "65534"}};
    // The commands word their refusals differently for the read-only and the in-memory folder, so
    // each case carries one text for each command.
    const Case cases[] = {
        {"no permission", (dir / "roots").string(), forOtherUser,
         "No permission to write in " + (dir / "roots").string() + "; choose a folder you may write in",
         "No permission to write in " + (dir / "roots").string() + "; choose a folder you may write in"},
        {"read-only", readOnly, {}, "Target " + readOnly + " is read-only; choose a writable volume or folder.",
         readOnly + " is on a read-only file system; choose a folder on a writable volume."},
        {"tmpfs", memory, {}, memory + " is in memory (tmpfs), not on a medium",
         memory + " is in memory (tmpfs), not on a disk: it has no write cache to profile."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without its mount the folder is an ordinary writable one, and the commands would rightly
        // run on it instead of refusing.
        if ((c.folder == readOnly && !remounted) || (c.folder == memory && !inMemory)) continue;
        ProgramOptions options;
        options.environment = c.environment;
        const auto capacity = drevon({"verify-capacity", c.folder, "--mb", "4"}, options);
        EXPECT_EQ(capacity.exitCode, 1);
        EXPECT_TRUE(capacity.standardError.starts_with("Capacity test error: " + c.capacity)) << capacity.standardError;
        const auto cliff = drevon({"cache-cliff", c.folder, "--mb", "64"}, options);
        EXPECT_EQ(cliff.exitCode, 1);
        EXPECT_TRUE(cliff.standardError.starts_with("SLC cache profile error: " + c.cliff)) << cliff.standardError;
        EXPECT_EQ(cliff.standardError.find("errno"), std::string::npos);
    }
    // Both unmounts come before dir goes out of scope, since a folder cannot be removed while
    // something is mounted on it. MNT_DETACH takes the mount out of the tree even if it is still
    // in use.
    if (inMemory) ::umount2(memory.c_str(), MNT_DETACH);
    ::umount2(readOnly.c_str(), MNT_DETACH);
}

TEST(TestCommands, ReadTestsOnAFolder) {
    testsupport::TempDir folder("drevon-read");
    // Three files of 2 MiB make 6 MiB, more than the 4 MiB the consistency check is limited to.
    fillFolder(folder.path(), 3, 2 * 1024 * 1024);

    const auto consistency = drevon({"consistency", folder.path().string(), "--mb", "4"});
    EXPECT_EQ(consistency.exitCode, 0) << consistency.standardError;
    const auto lines = testsupport::linesOf(consistency.standardOutput);
    ASSERT_EQ(lines.size(), 2u) << consistency.standardOutput;
    EXPECT_TRUE(lines[0].starts_with("Double-Read SHA-256 Consistency [PASSED]: ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" on 2 cold O_DIRECT passes.")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("  Pass 1: ")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with(" | Mismatches: 0")) << lines[1];
    // That remark must be absent here, since the line above has already called the passes cold and
    // the two would contradict each other.
    EXPECT_EQ(lines[1].find("memory speed"), std::string::npos) << lines[1];

    const auto seek = drevon({"seek-test", folder.path().string()});
    EXPECT_EQ(seek.exitCode, 0) << seek.standardError;
    const auto seekLines = testsupport::linesOf(seek.standardOutput);
    // At least one row after the title and the verdict is required, or the loop below would have
    // nothing to check and pass.
    ASSERT_GE(seekLines.size(), 3u) << seek.standardOutput;
    EXPECT_TRUE(seekLines[0].starts_with("Read-Only Random Access & Seek-Time Profile: " +
                                         folder.path().filename().string() + " ("));
    EXPECT_TRUE(seekLines[1].starts_with("  Verdict: "));
    // Each size label is padded to 7 characters.
    for (std::size_t i = 2; i < seekLines.size(); ++i) {
        EXPECT_TRUE(seekLines[i].starts_with("    • ")) << seekLines[i];
        // size() counts bytes, as substr does, so the three-byte bullet adds up correctly: 4
        // spaces, 3 bytes and 1 space make 8, the padded label 7 more, and "  avg  " must start at
        // byte 15. A label of another width moves it and fails the comparison.
        EXPECT_EQ(seekLines[i].substr(std::string("    • ").size() + 7, 7), "  avg  ") << seekLines[i];
    }
    // Still the three files of the start: the read tests added none of their own and removed none.
    EXPECT_EQ(entriesIn(folder.path()), 3u);

    // With nothing to read, both commands must end in an error. A pass over zero bytes would say
    // nothing about the medium.
    testsupport::TempDir empty("drevon-empty");
    const auto nothing = drevon({"consistency", empty.path().string()});
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_TRUE(nothing.standardError.starts_with("Consistency check error: ")) << nothing.standardError;
    const auto noSeek = drevon({"seek-test", empty.path().string()});
    EXPECT_EQ(noSeek.exitCode, 1);
    EXPECT_TRUE(noSeek.standardError.starts_with("Random seek profile error: ")) << noSeek.standardError;
}

// Files just written into an image mounted through a loop device come back from the host's page cache below it,
// O_DIRECT or not: the verdict does not call those passes cold.
TEST(TestCommands, ConsistencyPassesACacheServedAreNotCalledCold) {
    // The folder is declared before the image, so it is destroyed after it: the mount point and
    // the image file lie inside it and must outlast the mount.
    testsupport::TempDir folder("drevon-loop-cache");
    testsupport::MountedImage image(folder / "volume.img", folder / "mnt", 64);
    if (!image.mounted()) GTEST_SKIP() << image.failure();
    // Two files of 4 MiB make exactly the 8 MiB the check is told to read. They are written right
    // before it, which leaves them in the cache.
    fillFolder(image.mountPoint(), 2, 4 * 1024 * 1024);

    const auto consistency = drevon({"consistency", image.mountPoint().string(), "--mb", "8"});
    EXPECT_EQ(consistency.exitCode, 0) << consistency.standardError;
    const auto lines = testsupport::linesOf(consistency.standardOutput);
    ASSERT_EQ(lines.size(), 2u) << consistency.standardOutput;
    EXPECT_TRUE(lines[0].starts_with("Double-Read SHA-256 Consistency [PASSED]: BIT-EXACT CONSISTENT: ")) << lines[0];
    // The data still compares equal, so the status and PASSED stay as they are; only the
    // description of the passes has to change.
    EXPECT_EQ(lines[0].find("cold O_DIRECT passes"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("the page cache could not be bypassed"), std::string::npos) << lines[0];
}

TEST(TestCommands, ScanModesAndExports) {
    testsupport::TempDir folder("drevon-scan");
    const auto csv = (folder / "map.csv").string();
    const auto mapfile = (folder / "disk.map").string();
    // One call covers several readings of the arguments: the raw device name is reported as
    // /dev/disk3, the mode is accepted in capitals, and 25.7 loses its fraction, as the title's
    // 25%–50% shows.
    const auto raw = drevonOn(kMacMini, {"scan", "/dev/rdisk3", "--mode", "QUICK", "--start", "25.7", "--end", "50",
                                         "--csv-out", csv, "--mapfile-out", mapfile});
    EXPECT_EQ(raw.exitCode, 0) << raw.standardError;
    const auto lines = testsupport::linesOf(raw.standardOutput);
    // Five lines of result and one for each of the two exports. The count is asserted because the
    // lines are read by index.
    ASSERT_EQ(lines.size(), 7u) << raw.standardOutput;
    EXPECT_EQ(lines[0], "Surface Scan Complete: /dev/disk3 (Fast · Raw Zones (256 Zones), 25%–50%)");
    EXPECT_TRUE(lines[1].starts_with("  Verdict:  "));
    EXPECT_TRUE(lines[2].starts_with("  Latency:  min ")) << lines[2];
    EXPECT_TRUE(lines[3].starts_with("  Speed:    avg ")) << lines[3];
    EXPECT_TRUE(lines[4].starts_with("  Blocks:   <5ms=")) << lines[4];
    EXPECT_EQ(lines[5], "  CSV Map:  exported to " + csv);
    EXPECT_EQ(lines[6], "  Mapfile:  exported ddrescue mapfile to " + mapfile);
    EXPECT_FALSE(testsupport::readFile(csv).empty());
    EXPECT_FALSE(testsupport::readFile(mapfile).empty());

    // An unknown mode is not refused: "nonsense" gets the title of the quick scan.
    const std::vector<std::pair<std::string, std::string>> modes{
        {"nonsense", "Fast · Raw Zones (256 Zones)"},
        {"random", "Fast · Random Seek & Access Time"},
        {"butterfly", "Medium · Butterfly Seek Stress (0%↔100%)"},
        {"full", "Ultra Slow · Full Raw Sector Scan (0→100%)"},
        {"reverse", "Ultra Slow · Reverse Raw Sector Scan (100%→0%)"},
    };
    for (const auto& [mode, title] : modes) {
        const auto run = drevonOn(kMacMini, {"scan", "/dev/disk3", "--mode", mode});
        EXPECT_EQ(run.exitCode, 0) << mode << run.standardError;
        // Without --start and --end the title names the whole range, 0%–100%.
        EXPECT_EQ(testsupport::linesOf(run.standardOutput).front(), "Surface Scan Complete: /dev/disk3 (" + title + ", 0%–100%)");
    }

    // A folder has its files scanned; a file scan has no device offsets for a mapfile, which is refused before a
    // file is read.
    const auto files = folder / "files";
    fs::create_directory(files);
    fillFolder(files, 2, 64 * 1024);
    // Without a mode a folder gets a file scan as well, so the default must refuse the mapfile
    // just as "deep" does.
    for (const std::string mode : {"", "deep"}) {
        std::vector<std::string> arguments{"scan", files.string(), "--mapfile-out", (folder / "files.map").string()};
        if (!mode.empty()) arguments.insert(arguments.end(), {"--mode", mode});
        const auto run = drevon(arguments);
        EXPECT_EQ(run.exitCode, 1) << mode;
        EXPECT_EQ(run.standardOutput, "") << mode;
        EXPECT_TRUE(run.standardError.starts_with("Surface scan error: ")) << run.standardError;
        // The refusal must leave no file behind, as an empty mapfile could be mistaken for the
        // record of a scan.
        EXPECT_FALSE(fs::exists(folder / "files.map"));
    }

    // "full" is the first argument without a leading "-", so it is the target.
    const auto named = drevonOn(kMacMini, {"scan", "--mode", "full"});
    // Status 1 and not 2: a target was found, so no usage text is printed, and the scan fails
    // because it cannot open that target.
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_EQ(named.standardOutput, "");
    EXPECT_TRUE(named.standardError.starts_with("Surface scan error: ")) << named.standardError;
}

// A long scan says how far it has come on standard error when that is a terminal, redrawing one line, and clears
// that line before the result; into a pipe or a file it writes nothing there.
TEST(TestCommands, ScanShowsProgressOnlyOnATerminal) {
    testsupport::TempDir folder("drevon-scan-progress");
    const auto image = folder / "disk.img";
    testsupport::writeFile(image, "");
    // Growing an empty file makes it sparse: 64 << 20 is 67,108,864 bytes long, takes hardly any
    // space and reads as zeros.
    fs::resize_file(image, 64 << 20);

    // The same scan as below, but with standard error going into a pipe. It must stay completely
    // empty there, with not even the sequence that clears the line.
    const auto piped = drevon({"scan", image.string(), "--mode", "full"});
    EXPECT_EQ(piped.exitCode, 0) << piped.standardError;
    EXPECT_EQ(piped.standardError, "");

    // script gives the tool a terminal and records what it showed there.
    const auto tool = (fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon").string();
    // With -e script ends with the status of the command it ran, so the exit code checked below is
    // the scan's. The recording goes to /dev/null, because script also copies what the terminal
    // showed to its own output. The command is one string that a shell splits, so the paths in it
    // must be free of spaces.
    const auto shown =
        testsupport::runProgram("/usr/bin/script", {"-qec", tool + " scan " + image.string() + " --mode full", "/dev/null"});
    EXPECT_EQ(shown.exitCode, 0) << shown.standardOutput;
    const auto& screen = shown.standardOutput;
    // A carriage return followed by the terminal sequence that erases to the end of the line: this
    // is how one line is redrawn in place.
    const auto progress = screen.find("\r\033[K  ");
    ASSERT_NE(progress, std::string::npos) << screen;
    EXPECT_NE(screen.find("% · ", progress), std::string::npos) << screen;
    // The same sequence directly before the result is what removes the last progress text. Without
    // it the rest of a longer progress line would stay visible behind the title.
    const auto result = screen.find("\r\033[KSurface Scan Complete: disk.img (");
    // Needed beside the order check below: find gives npos, the largest value, for a missing
    // result, and progress would then still count as earlier.
    EXPECT_NE(result, std::string::npos) << screen;
    EXPECT_LT(progress, result);
}

// Checks first that names the machine does not have are refused, then that a partition, a mount
// point and a device path are each accepted as a target.
TEST(TestCommands, VerifyNeedsAKnownDiskOrVolume) {
    const auto unknown = drevonOn(kMacMini, {"verify", "disk99"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.standardError, "Volume verification error: no disk or mounted volume named disk99\n");
    EXPECT_EQ(drevonOn(kMacMini, {"verify", "/Volumes/Nowhere"}).exitCode, 2);

    for (const std::string target : {"disk1s2", "/Volumes/Archive", "/dev/disk3"}) {
        SCOPED_TRACE(target);
        const auto run = drevonOn(kMacMini, {"verify", target});
        // The outcome depends on what the simulated machine answers for each target, so both
        // statuses are allowed. A name that was not recognized would give 2.
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.standardError;
        EXPECT_TRUE(run.standardOutput.starts_with("Volume Verification [")) << run.standardOutput;
        // Holds in both directions: PASSED with status 1 fails the test, and so does any other
        // verdict with status 0.
        EXPECT_EQ(run.standardOutput.starts_with("Volume Verification [PASSED]: "), run.exitCode == 0);
    }
}

// Every name the disk utility lists for a disk is one verify accepts: a loop device's alias too, which no
// drive report names.
TEST(TestCommands, VerifyAcceptsTheNamesTheDiskUtilityLists) {
    testsupport::TempDir dir("drevon-verify-alias");
    // The tool runs on the real machine here, without simulated disks, so the image needs a real
    // file system for the check to pass.
    const auto image = testsupport::formattedImage(dir / "alias.img", "/usr/sbin/mkfs.ext4", {"-q", "-F"}, 8);
    testsupport::AttachedImage attached(image);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();

    const auto list = testsupport::runBundleProgram("Resources/bin/diskutil", {"list"});
    ASSERT_EQ(list.exitCode, 0) << list.standardError;
    // The spaces on both sides keep loop1 from matching inside loop10.
    const auto at = list.standardOutput.find(" /dev/" + attached.kernelName() + " ");
    ASSERT_NE(at, std::string::npos) << list.standardOutput;
    // Goes back to the start of the line that holds the device name. On the first line rfind gives
    // npos, and npos + 1 is 0, the start of the text.
    const auto lineStart = list.standardOutput.rfind('\n', at) + 1;
    std::string alias;
    // Reading with >> skips the leading spaces and stops at the next one, which leaves the first
    // word of the line: the name the list gives the device.
    std::istringstream(list.standardOutput.substr(lineStart, at - lineStart)) >> alias;
    ASSERT_TRUE(alias.starts_with("disk")) << list.standardOutput;

    const auto run = drevon({"verify", alias});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_TRUE(run.standardOutput.starts_with("Volume Verification [PASSED]: ")) << run.standardOutput;
}

// A check that could not look at the volume found nothing, for or against: it is not checked, and says why.
TEST(TestCommands, VerifyThatCouldNotRunSaysWhy) {
    // Works on a copy of the machine, since one of its files is about to be replaced and the other
    // tests use the original.
    testsupport::TempDir copy("drevon-machine");
    const auto machine = copy / kMacMini;
    fs::copy(testsupport::machineFolder(kMacMini), machine, fs::copy_options::recursive);
    // The key is the command line the tool is expected to run, so the answer applies to the check
    // of disk3s2 alone. Its exit code 1 could equally mean a damaged volume; only the text tells
    // that the device could not be opened.
    testsupport::writeFile(machine / "diskutil" / "results.json", R"({
  "verifyVolume disk3s2": {
    "exitCode": 1,
    "stdout": "Started file system verification on disk3s2 (SSD BACKUP)\nVerifying file system\nPerforming fsck -T -n -t exfat /dev/sdc2\nfsck.exfat: Permission denied while opening /dev/sdc2\nThe volume SSD BACKUP could not be verified completely.\nFile system check exit code is 8.\nFinished file system verification on disk3s2 (SSD BACKUP)\n",
    "stderr": "The volume SSD BACKUP could not be checked: /dev/sdc2 could not be opened: permission denied; run as root.\n"
  }
})");
    ProgramOptions options;
    options.machine = machine;
    const auto run = drevon({"verify", "disk3s2"}, options);
    EXPECT_EQ(run.exitCode, 1);
    // The reason comes from standard error: the part up to "could not be checked: " is replaced by
    // "Not checked: " and the rest is kept word for word. The longer log on standard output must
    // not appear, so the whole text is compared.
    EXPECT_EQ(run.standardOutput,
              "Volume Verification [NOT CHECKED]: Not checked: /dev/sdc2 could not be opened: permission denied; run "
              "as root.\n");
}

// A name that matches no drive must end the run before any test starts, with nothing on standard
// output, instead of falling back to the first drive as a call without a name does.
TEST(TestCommands, SelfTestOfTheNamedDriveOnly) {
    const auto unknown = drevonOn(kMacMini, {"selftest", "disk99"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.standardOutput, "");
    EXPECT_EQ(unknown.standardError, "No disk named disk99\n");

    const auto named = drevonOn(kMacMini, {"selftest", "/dev/disk3"});
    const auto lines = testsupport::linesOf(named.standardOutput);
    // The title, the summary and at least one step. Standard error is printed on failure too, as a
    // refused disk would leave standard output empty.
    ASSERT_GE(lines.size(), 3u) << named.standardOutput << named.standardError;
    EXPECT_TRUE(lines[0].starts_with("Drevon Short Self-Test on ")) << lines[0];
    EXPECT_NE(lines[0].find(" (/dev/disk3) ["), std::string::npos) << lines[0];
    // Compares two truths instead of expecting a pass, so the test holds whether or not the
    // simulated drive is healthy: the title says PASSED exactly when the status is 0.
    EXPECT_EQ(lines[0].ends_with("[PASSED]"), named.exitCode == 0);
    EXPECT_TRUE(lines[1].starts_with("  Summary: ")) << lines[1];
    for (std::size_t i = 2; i < lines.size(); ++i) {
        // Every step carries one of three marks, and a line with none of them fails the test.
        EXPECT_TRUE(lines[i].starts_with("  ✓ ") || lines[i].starts_with("  ✗ ") || lines[i].starts_with("  – "))
            << lines[i];
    }

    // Without an identifier, the first drive of the inspection: the failing disk comes first.
    const auto first = drevonOn(kMacMini, {"selftest", "--extended"});
    // "--extended" starts with "-" and is therefore not taken for a drive name. It changes the
    // title, while the drive is still chosen by the order of the inspection, which puts disk1
    // before disk3.
    EXPECT_TRUE(first.standardOutput.starts_with("Drevon Extended Deep Self-Test on ")) << first.standardOutput;
    EXPECT_NE(first.standardOutput.find(" (/dev/disk1) ["), std::string::npos) << first.standardOutput;
}

}  // namespace

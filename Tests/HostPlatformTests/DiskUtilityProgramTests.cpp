/*
 * Runs the bundled diskutil program and judges it from outside, by its exit code and its two
 * output streams. The Ext4Image tests work on a real file system image, made anew for each test,
 * which they check whole, damaged and through a link. The other tests run the program against a
 * simulated machine and compare what it prints with that machine's recorded documents or with
 * fixed text. Helpers funnel every run of the program through one call, so a test varies only the
 * arguments and the options.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "HostPlatform/PropertyList.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::machineFolder;
using testsupport::ProgramRun;

// Every run of the program under test ends here, so its place in the bundle is written down once.
ProgramRun diskutil(const std::vector<std::string>& arguments, const testsupport::ProgramOptions& options = {}) {
    return testsupport::runBundleProgram("Resources/bin/diskutil", arguments, options);
}

ProgramRun onMachine(const std::string& machine, const std::vector<std::string>& arguments) {
    return diskutil(arguments, testsupport::onSimulatedMachine(machine));
}

// The verifier's reading of the output: any line with one of these markers is a problem.
bool hasProblemLine(const ProgramRun& run) {
    // The line break between the streams keeps a marker from forming out of the end of one and the
    // start of the other.
    std::string text = run.standardOutput + "\n" + run.standardError;
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes of non-ASCII names become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    // Markers have to be written in lower case, since the text has been lowered by now and
    // "Error:" would never match.
    for (const char* marker : {"error:", "warning:", "corrupt", "invalid", "missing", "damaged", "needs to be repaired"}) {
        // A marker counts wherever it stands, even inside a volume's name, so test volumes need
        // names without these words.
        if (text.find(marker) != std::string::npos) return true;
    }
    return false;
}

// gtest builds a new fixture for each test, so damage done to the image in one test does not reach
// the next.
class Ext4Image : public ::testing::Test {
protected:
    // Has to stay above image: members are initialised in the order of declaration, and the image
    // is created inside this folder.
    testsupport::TempDir dir{"drevon-verify"};
    // The tests rely on the file being called scratch.img and lying directly in dir.
    fs::path image = testsupport::ext4Image(dir.path(), "scratch", 8);
};

TEST_F(Ext4Image, HealthyImageAppearsToBeOk) {
    const auto run = diskutil({"verifyVolume", image.string()});
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("The volume scratch.img appears to be OK."), std::string::npos);
    // With -n e2fsck opens the file system read-only and answers no to its questions; with -f it
    // checks even one that is marked clean. The image is named by its full path.
    EXPECT_NE(run.standardOutput.find("Performing e2fsck -n -f " + image.string()), std::string::npos);
    EXPECT_FALSE(hasProblemLine(run)) << run.standardOutput;

    // A relative path is taken from the working folder.
    testsupport::ProgramOptions inFolder;
    // Only the child's working folder is set, so the bare name scratch.img can be found there and
    // nowhere else.
    inFolder.workingDirectory = dir.path();
    const auto relative = diskutil({"verifyVolume", "scratch.img"}, inFolder);
    EXPECT_EQ(relative.exitCode, 0) << relative.standardError;
}

// The two kinds of damage build on each other, and their order matters. With the superblock intact
// the type is still recognised and the checker finds the fault; once it is wiped, no checker can
// be chosen.
TEST_F(Ext4Image, DamagedInodeOrSuperblockIsReported) {
    // In debugfs, -w opens the image for writing and -R runs a single request; <7> means inode
    // number 7, not a path.
    const auto cleared = testsupport::runProgram("/usr/sbin/debugfs", {"-w", "-R", "clri <7>", image.string()});
    // Stops the test here, because the expectations below mean nothing on an undamaged image.
    ASSERT_EQ(cleared.exitCode, 0) << cleared.standardError;
    auto run = diskutil({"verifyVolume", image.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardOutput.find("was found corrupt and needs to be repaired"), std::string::npos)
        << run.standardOutput;
    EXPECT_TRUE(hasProblemLine(run));

    // Opening with in and out together keeps the existing content; out alone would cut the image
    // to length zero.
    std::fstream bytes(image, std::ios::in | std::ios::out | std::ios::binary);
    // An ext superblock starts at byte 1024 and is 1024 bytes long, so the write clears bytes 1024
    // to 2047.
    bytes.seekp(1024);
    const std::string zeros(1024, '\0');
    bytes.write(zeros.data(), zeros.size());
    // Closing flushes the stream's buffer, so the program started next reads the zeros and not the
    // old superblock.
    bytes.close();
    // Without its superblock the volume is of no known type: no checker is guessed for it, and it is not OK.
    run = diskutil({"verifyVolume", image.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find("could not be checked: no file system recognised"), std::string::npos)
        << run.standardOutput << run.standardError;
    EXPECT_EQ(run.standardOutput.find("appears to be OK"), std::string::npos);
}

TEST_F(Ext4Image, LinksAreNotFollowed) {
    // The link leads to a healthy image, so a refusal can only come from the link itself.
    fs::create_symlink(image, dir / "link.img");
    // A link is no image file, and it names no disk of the machine either.
    const auto run = onMachine("macbook-pro-nvme", {"verifyVolume", (dir / "link.img").string()});
    EXPECT_EQ(run.exitCode, 1);
    // The whole stream is compared: the path is repeated as it was given, not resolved to
    // scratch.img.
    EXPECT_EQ(run.standardError, "Could not find disk: " + (dir / "link.img").string() + "\n");
}

TEST(DiskUtilityProgram, SimulatedMachinesReplayTheirDocumentsByteForByte) {
    for (const char* machine : {"macbook-pro-nvme", "mac-mini-usb-ssd-failing-hdd", "macbook-air-disk-image"}) {
        const auto folder = machineFolder(machine) / "diskutil";
        auto run = onMachine(machine, {"list", "-plist"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.standardOutput, testsupport::readFile(folder / "list.plist")) << machine;
        run = onMachine(machine, {"apfs", "list", "-plist"});
        EXPECT_EQ(run.standardOutput, testsupport::readFile(folder / "apfs-list.plist")) << machine;

        // Every description takes the same way out; the whole disks stand for all of them.
        const auto list = host::parsePropertyList(testsupport::readFile(folder / "list.plist"));
        // Stops before the loop dereferences the array; the steps are tested in order, as each
        // needs the one before it.
        ASSERT_TRUE(list && list->dict() && list->dict()->array("WholeDisks")) << machine;
        for (const auto& identifier : *list->dict()->array("WholeDisks")) {
            const auto id = *identifier.string();
            run = onMachine(machine, {"info", "-plist", id});
            EXPECT_EQ(run.exitCode, 0) << machine << " " << id;
            // The identifier is also the name of the record: disk0 is expected to print
            // info/disk0.plist.
            EXPECT_EQ(run.standardOutput, testsupport::readFile(folder / "info" / (id + ".plist"))) << machine << " " << id;
        }
    }
}

TEST(DiskUtilityProgram, SimulatedMachineFindsTargetsInEveryFormAndRefusesOthers) {
    const auto info = machineFolder("macbook-pro-nvme") / "diskutil/info";
    // Each pair holds the target as typed and the disk whose record must come back. The raw node
    // /dev/rdisk3s5 and the mount point /System/Volumes/Data/, with its trailing slash, both lead
    // to info/disk3s5.plist.
    const std::pair<const char*, const char*> found[] = {
        {"/dev/rdisk3s5", "disk3s5"}, {"/dev/disk0", "disk0"}, {"/System/Volumes/Data/", "disk3s5"}, {"/", "disk3s1s1"},
    };
    for (const auto& [target, id] : found) {
        const auto run = onMachine("macbook-pro-nvme", {"info", "-plist", target});
        EXPECT_EQ(run.standardOutput, testsupport::readFile(info / (std::string(id) + ".plist"))) << target;
    }
    // The last target would leave the records if it were pasted into a file name:
    // info/disk0s1/../../x.plist is x.plist one folder above info. "-n" has the form of an option
    // but is answered as a disk that was not found.
    for (const char* target : {"disk9", "-n", "/Users", "sda", "disk0s1/../../x"}) {
        const auto run = onMachine("macbook-pro-nvme", {"info", "-plist", target});
        EXPECT_EQ(run.exitCode, 1) << target;
        EXPECT_EQ(run.standardError, "Could not find disk: " + std::string(target) + "\n");
        EXPECT_EQ(run.standardOutput, "");
    }
    const auto usage = onMachine("macbook-pro-nvme", {"info", "disk0"});
    EXPECT_EQ(usage.exitCode, 1);
    // Only the start of the usage text is compared, so the lines after the first can change
    // freely.
    EXPECT_TRUE(usage.standardError.starts_with("Usage: diskutil list [-plist]\n"));
}

TEST(DiskUtilityProgram, SimulatedMachineReplaysRecordedOutcomesElseTheUsualOnes) {
    // Each case gives the exit code and the full text of both streams. Disk3 is unmounted before
    // its volume SSD BACKUP is, and both must succeed, so a run may not depend on the one before
    // it. Ejecting the slice disk3s2 reports the whole disk, disk3.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        {{"unmountDisk", "/dev/disk1"}, 1, "",
         "Unmount of disk1 failed: at least one volume could not be unmounted\nUnmount was dissented by PID 412 "
         "(/System/Library/CoreServices/backupd.bundle/Contents/Resources/backupd)\n"},
        {{"unmountDisk", "/dev/disk3"}, 0, "Unmount of all volumes on disk3 was successful\n", ""},
        {{"unmount", "/Volumes/SSD BACKUP"}, 0, "Volume SSD BACKUP on disk3s2 unmounted\n", ""},
        {{"eject", "disk3s2"}, 0, "Disk disk3 ejected\n", ""},
        {{"mountDisk", "/dev/disk3"}, 0, "Volume(s) mounted successfully\n", ""},
        {{"eject", "disk7"}, 1, "", "Could not find disk: disk7\n"},
    };
    for (const auto& c : cases) {
        const auto run = onMachine("mac-mini-usb-ssd-failing-hdd", c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0] << " " << c.arguments[1];
        EXPECT_EQ(run.standardOutput, c.out) << c.arguments[0] << " " << c.arguments[1];
        EXPECT_EQ(run.standardError, c.err) << c.arguments[0] << " " << c.arguments[1];
    }

    const auto failing = onMachine("mac-mini-usb-ssd-failing-hdd", {"verifyVolume", "disk1s2"});
    EXPECT_EQ(failing.exitCode, 1);
    // This run and the healthy one below also test hasProblemLine in both directions.
    EXPECT_TRUE(hasProblemLine(failing));
    const auto healthy = onMachine("macbook-pro-nvme", {"verifyVolume", "disk3s5"});
    EXPECT_EQ(healthy.exitCode, 0);
    // Pins the full transcript, order of lines included. The target is given as disk3s5, but the
    // check is shown on the raw node /dev/rdisk3s5.
    EXPECT_EQ(healthy.standardOutput,
              "Started file system verification on disk3s5 (Data)\n"
              "Verifying file system\n"
              "Performing fsck_apfs -n -x -l -S /dev/rdisk3s5\n"
              "The volume Data appears to be OK.\n"
              "File system check exit code is 0.\n"
              "Finished file system verification on disk3s5 (Data)\n");
    EXPECT_FALSE(hasProblemLine(healthy));
}

// A volume named so that its override makes it read "exe.jpg": listed with a mark in place of the override,
// in text and in the property list alike.
TEST(DiskUtilityProgram, AVolumeNameShowsItsOverrideInsteadOfReversing) {
    // The names are changed in a temporary copy, because the recorded machine is shared with other
    // tests.
    const testsupport::TempDir copy("drevon-machine");
    const auto machine = copy / "macbook-air-disk-image";
    fs::copy(machineFolder("macbook-air-disk-image"), machine, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(machine)) {
        if (!entry.is_regular_file()) continue;
        auto text = testsupport::readFile(entry.path());
        // JSON gets the override as the six characters of an escape, which a parser turns into
        // U+202E; other files get the character itself.
        const std::string name = entry.path().extension() == ".json" ? "\\u202egpj.exe" : "\u202Egpj.exe";
        // The search resumes where the replacement begins. That ends, because the new name does
        // not contain the old one; 12 is the length of "Drevon Tools".
        for (auto at = text.find("Drevon Tools"); at != std::string::npos; at = text.find("Drevon Tools", at)) {
            text.replace(at, 12, name);
        }
        testsupport::writeFile(entry.path(), text);
    }
    testsupport::ProgramOptions options;
    // onMachine takes a machine by name, so the edited copy is handed over by its folder instead.
    options.machine = machine;
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"list"}, {"list", "-plist"}}) {
        const auto run = diskutil(arguments, options);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        // U+FFFD must stand exactly where the override stood, directly before "gpj.exe".
        EXPECT_NE(run.standardOutput.find("\uFFFDgpj.exe"), std::string::npos) << run.standardOutput;
        // On failure the number printed tells the two forms apart: 1 for the text list, 2 for the
        // property list.
        EXPECT_EQ(run.standardOutput.find("\u202E"), std::string::npos) << arguments.size();
    }
}

TEST(DiskUtilityProgram, SimulatedAliasTableListsTheRecordedDisks) {
    const auto run = onMachine("macbook-air-disk-image", {"list"});
    EXPECT_EQ(run.exitCode, 0);
    // The padding is part of the searched text: the identifier fills 12 characters and the device
    // path 18, here and in the disk4s1 line below.
    EXPECT_NE(run.standardOutput.find("disk4       /dev/disk4        Apple UDIF read-only Media"), std::string::npos)
        << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("disk4s1     /dev/disk4s1      Drevon Tools"), std::string::npos);
}

}  // namespace

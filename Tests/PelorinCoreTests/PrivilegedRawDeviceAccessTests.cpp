/*
 * Exercises opening a disk or image read-only, from the path check to the remount at close,
 * against a fake machine that scripts refusals, mount points, the disk utility and the elevation
 * helper. A plain open is tried first. When a raw disk is refused with EACCES, EPERM or EBUSY and
 * is not a boot disk, its mounted volumes may be unmounted and the helper supplies the descriptor
 * instead. The machine records disk utility runs and helper arguments, so each test sets up its
 * refusals before opening, then reads those records to prove which steps ran and which did not.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "HostPlatform/Devices/NodeReadAdvice.hpp"
#include "PelorinCore/Engine/PrivilegedRawDeviceAccess.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCore/Models/RawDeviceAccessError.hpp"
#include "PelorinCoreTests/Support/RawAccessFakes.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace {

namespace access = pelorin::PrivilegedRawDeviceAccess;
using pelorin::FileCarvingError;
using pelorin::RawDeviceAccessError;
using E = RawDeviceAccessError;

// Member order matters here: the scope needs a constructed machine and image needs the machine's
// folder. Destruction runs in reverse, so the scope ends while the machine it refers to still
// exists.
class RawAccessTest : public ::testing::Test {
protected:
    // The body runs after the default member initializers, so image already has its path. The
    // sixteen bytes are chosen so that a byte's value shows its offset: '0' to '9' sit at 0 to 9
    // and 'a' to 'f' at 10 to 15.
    RawAccessTest() { testsupport::writeFile(image, "0123456789abcdef"); }

    // Opens and hands back the error it failed with; fails the test when it opened.
    template <class Error>
    Error failure(const std::string& path, const std::set<std::string>& boot = {}, bool allowUnmount = true,
                  const std::function<bool()>& shouldCancel = {}) {
        // Only the requested error type is caught. An exception of another type leaves this
        // function and fails the test through GoogleTest, so naming the type in the call is itself
        // a check.
        try {
            access::openReadOnly(path, boot, allowUnmount, shouldCancel);
        } catch (const Error& error) {
            // Returned by value, because the caught object does not outlive the handler while
            // callers go on to read its case and its text.
            return error;
        }
        ADD_FAILURE() << path << " opened or failed otherwise";
        // ADD_FAILURE records the failure but does not leave the function, and there is no Error
        // to return, so throwing is what ends the test here.
        throw std::logic_error("unreachable");
    }

    rawaccess::FakeMachine machine;
    pelorin::ScopedRawAccessHost scope{machine};
    std::filesystem::path image = machine.folder() / "card.img";
};

TEST(WholeDiskIdentifier, TakesTheWholeDiskOfRawDiskPathsOnly) {
    // A match drops the leading "r" and whatever slices follow the disk number: "/dev/rdisk12s3"
    // gives "disk12" and "/dev/disk3s1s1" gives "disk3". A missing number, a bare trailing "s", a
    // capital "D" or a leading space gives no identifier. Trimming is therefore up to the caller,
    // as openReadOnly does it.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/dev/rdisk12s3", "disk12"},     {"/dev/disk3s1s1", "disk3"},    {"/dev/disk0", "disk0"},
        {"/Volumes/disk3", std::nullopt}, {"/dev/diskX", std::nullopt},   {"/dev/rdisk", std::nullopt},
        {"/dev/sda", std::nullopt},       {"/dev/rdisk4s", std::nullopt}, {" /dev/disk4", std::nullopt},
        {"/dev/rDisk4", std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(access::wholeDiskIdentifier(path), expected) << '"' << path << '"';
        // Both functions must agree on each path: it counts as a raw disk path exactly when a
        // whole disk can be derived from it.
        EXPECT_EQ(access::isRawDiskDevicePath(path), expected.has_value()) << '"' << path << '"';
    }
}

TEST(WholeDiskIdentifier, BootDiskProtection) {
    // disk0 is protected even with an empty boot set. Other disks need their whole-disk identifier
    // in the set, so a slice such as disk3s5 is covered by "disk3".
    EXPECT_TRUE(access::isProtectedBootDisk("/dev/rdisk0s2", {}));
    EXPECT_TRUE(access::isProtectedBootDisk("/dev/disk3s5", {"disk3"}));
    // Identifiers are compared whole, not by prefix; otherwise protecting disk3 would also lock
    // disk30.
    EXPECT_FALSE(access::isProtectedBootDisk("/dev/disk30", {"disk3"}));
    EXPECT_FALSE(access::isProtectedBootDisk("/dev/rdisk5", {"disk0", "disk3"}));
    // The folder counts as well as the name: a path outside /dev has no whole disk, so listing
    // disk0 does not protect it.
    EXPECT_FALSE(access::isProtectedBootDisk("/Volumes/disk0", {"disk0"}));
}

TEST_F(RawAccessTest, ImageFilesOpenPlainlyAndTrimmed) {
    // The surrounding blanks must be gone before the open, and the source reports the trimmed
    // path, not the text it was given.
    const auto source = access::openReadOnly(" \t" + image.string() + "\n ", {}, true);
    EXPECT_EQ(source->path, image.string());
    EXPECT_EQ(source->wholeDiskID, std::nullopt);
    EXPECT_FALSE(source->usedElevation);
    EXPECT_FALSE(source->didUnmountDisk);
    EXPECT_EQ(source->totalBytes, 16u);
    EXPECT_EQ(source->blockSize, 0);
    // F_GETFL returns the access mode together with other status flags, so the mask is needed
    // before comparing with O_RDONLY.
    EXPECT_EQ((fcntl(source->fileDescriptor(), F_GETFL) & O_ACCMODE), O_RDONLY);
    // Offset 10 and length 6 cover the last six of the sixteen bytes, which also shows that a read
    // may end exactly at the end of the file.
    EXPECT_EQ(pelorin::RawSourceReader::readBytes(source->fileDescriptor(), 10, 6, true),
              (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
    EXPECT_TRUE(machine.diskUtilityRuns().empty());
}

TEST_F(RawAccessTest, OpenFailuresThatNeverReachTheHelper) {
    // Text that is blank after trimming is rejected before an open is tried, and the error carries
    // the input untrimmed.
    EXPECT_EQ(failure<E>("  \n ").errorCase(), E::Case(E::InvalidDevicePath{"  \n "}));

    // An ordinary path keeps the errno of its failed open and is reported as a source that cannot
    // be opened, not as a device problem.
    const auto missing = machine.folder() / "missing.img";
    EXPECT_EQ(failure<FileCarvingError>(missing.string()).errorCase(),
              FileCarvingError::Case(FileCarvingError::CannotOpenSource{missing.string(), ENOENT}));

    // One refused open: the errno the fake machine gives for the path, the boot disks passed by
    // the caller, and the error that must come out.
    struct Case {
        const char* path;
        int error;
        std::set<std::string> boot;
        E::Case expected;
    };
    // Boot disk protection outranks the errno: /dev/rdisk0s2 gives the same error for ENOENT as
    // for EACCES, and whether or not the boot set names disk0. The last two paths lie in /dev but
    // match no disk, so they are invalid whatever the errno says.
    const Case cases[] = {
        {"/dev/rdisk0s2", ENOENT, {}, E::SipProtectedBootDisk{"/dev/rdisk0s2"}},
        {"/dev/rdisk0s2", EACCES, {"disk3"}, E::SipProtectedBootDisk{"/dev/rdisk0s2"}},
        {"/dev/disk3s1", EPERM, {"disk3"}, E::SipProtectedBootDisk{"/dev/disk3s1"}},
        {"/dev/diskX", ENOENT, {}, E::InvalidDevicePath{"/dev/diskX"}},
        {"/dev/sdb", EACCES, {}, E::InvalidDevicePath{"/dev/sdb"}},
    };
    for (const auto& c : cases) {
        machine.refuse(c.path, c.error);
        EXPECT_EQ(failure<E>(c.path, c.boot).errorCase(), c.expected) << c.path;
    }

    // EIO is not a refusal of rights, so elevation could not help and the plain open error is
    // passed on.
    machine.refuse("/dev/rdisk5", EIO);
    EXPECT_EQ(failure<FileCarvingError>("/dev/rdisk5").errorCase(),
              FileCarvingError::Case(FileCarvingError::CannotOpenSource{"/dev/rdisk5", EIO}));
    machine.refuse("/dev/rdisk6", EACCES);
    // With the machine's disks unknown, even EACCES on a well-formed raw path stays a plain open
    // error. The same refusal goes one step further below, once the disks are known again.
    machine.setKnownDisks(false);
    EXPECT_EQ(failure<FileCarvingError>("/dev/rdisk6").errorCase(),
              FileCarvingError::Case(FileCarvingError::CannotOpenSource{"/dev/rdisk6", EACCES}));
    machine.setKnownDisks(true);
    // The missing helper is noticed before disks are listed or unmounted, as the empty disk
    // utility record below confirms, and the error names the path where the helper was expected.
    machine.removeHelper();
    EXPECT_EQ(failure<E>("/dev/rdisk6").errorCase(),
              E::Case(E::HelperBinaryMissing{(machine.folder() / "no-such-helper").string()}));

    EXPECT_TRUE(machine.diskUtilityRuns().empty());
    EXPECT_TRUE(machine.helperArguments().empty());
}

// Linux has no integrity protection to blame: a refused boot disk is this host's permissions speaking.
TEST_F(RawAccessTest, WithoutIntegrityProtectionTheBootDiskRefusalNamesItsCause) {
    machine.withoutBootDiskIntegrityProtection();
    machine.refuse("/dev/rdisk0", EACCES);
    // The expected text takes its advice from the same host function as the message, so the
    // comparison holds on hosts whose advice differs.
    EXPECT_EQ(failure<E>("/dev/rdisk0").localizedDescription(),
              "Could not open /dev/rdisk0 read-only: permission denied; " + host::readAdviceForDevice("/dev/rdisk0") +
                  ", as the boot disk is never opened through the authorization helper");
    // Root is never told to become root.
    machine.runAsRoot();
    EXPECT_EQ(failure<E>("/dev/rdisk0").localizedDescription(),
              "Could not open /dev/rdisk0 read-only: the system refused the device, even to root");
    // A disk from the caller's boot set is handled like disk0: the refusal becomes
    // PermissionDenied, not the integrity protection error.
    machine.refuse("/dev/rdisk3s1", EPERM);
    EXPECT_TRUE(std::holds_alternative<E::PermissionDenied>(failure<E>("/dev/rdisk3s1", {"disk3"}).errorCase()));
    // ENOENT is no refusal of rights. Without integrity protection it comes through as an open
    // error, while with protection the same path and errno give SipProtectedBootDisk.
    machine.refuse("/dev/rdisk0s2", ENOENT);
    EXPECT_EQ(failure<FileCarvingError>("/dev/rdisk0s2").errorCase(),
              FileCarvingError::Case(FileCarvingError::CannotOpenSource{"/dev/rdisk0s2", ENOENT}));
    EXPECT_TRUE(machine.helperArguments().empty());
}

// `scan /dev/vda` opens the boot disk by its alias: a refusal names the node the user knows, in the user's words.
TEST_F(RawAccessTest, ARefusedBootDiskIsNamedByItsNodeInTheInterfaceLanguage) {
    machine.withoutBootDiskIntegrityProtection();
    // The open still uses /dev/disk0, and the refusal is registered under that name; the node
    // mapping only changes what the message calls the disk.
    machine.setDeviceNode("/dev/disk0", "/dev/vda");
    machine.refuse("/dev/disk0", EACCES);
    EXPECT_TRUE(failure<E>("/dev/disk0").localizedDescription().starts_with("Could not open /dev/vda read-only: "));
    machine.runAsRoot();
    vyra::VyraLanguage::setCurrent(vyra::VyraLanguage::tr);
    const auto turkish = failure<E>("/dev/disk0").localizedDescription();
    // The language is a static setting that outlasts this test's objects, so it goes back to
    // English before the comparison. The message must be built before this line, because its text
    // follows the language in force.
    vyra::VyraLanguage::setCurrent(vyra::VyraLanguage::en);
    EXPECT_EQ(turkish, "/dev/vda salt-okunur olarak açılamadı: sistem aygıtı root'a bile açmadı");
}

TEST_F(RawAccessTest, RefusedRawDiskOpensThroughTheHelper) {
    machine.refuse("/dev/rdisk5", EACCES);
    // The played helper hands over the image's descriptor in place of the disk, so the size of 16
    // and the bytes read below prove that the source uses what the helper sent.
    machine.playHelper(rawaccess::HelperPart::sending(image));
    const auto source = access::openReadOnly("/dev/rdisk5", {}, true);
    EXPECT_TRUE(source->usedElevation);
    EXPECT_FALSE(source->didUnmountDisk);  // nothing of it was mounted
    EXPECT_EQ(source->wholeDiskID, "disk5");
    EXPECT_EQ(source->totalBytes, 16u);
    EXPECT_EQ(pelorin::RawSourceReader::readBytes(source->fileDescriptor(), 0, 4, true),
              (std::vector<std::uint8_t>{'0', '1', '2', '3'}));
    // The helper gets the path as typed, with its "r", while the source's disk identifier is the
    // reduced "disk5".
    EXPECT_EQ(machine.helperArguments(), (std::vector<std::string>{"-stdoutpipe", "/dev/rdisk5"}));
    // The listing is how mounted volumes are found. It runs even though nothing is mounted, and no
    // unmount follows it.
    EXPECT_EQ(machine.diskUtilityRuns(), (std::vector<std::string>{"list -plist"}));
    // The helper runs as a child process, which must have been waited for by the time the open
    // returns.
    EXPECT_TRUE(rawaccess::noChildrenLeft());
}

// /dev/loop9 or /dev/sda is the same disk as its alias: refused, it goes to the helper as typed, and the boot-disk
// rules hold for it as for /dev/rdisk0. A kernel name without an alias stays an invalid device path.
TEST_F(RawAccessTest, KernelDevicePathsAreTheDisksOfTheirAliases) {
    machine.setDiskAlias("/dev/loop9", "disk26");
    machine.refuse("/dev/loop9", EACCES);
    machine.playHelper(rawaccess::HelperPart::sending(image));
    const auto source = access::openReadOnly("/dev/loop9", {}, true);
    EXPECT_TRUE(source->usedElevation);
    EXPECT_EQ(source->path, "/dev/loop9");
    EXPECT_EQ(source->wholeDiskID, "disk26");
    EXPECT_EQ(machine.helperArguments(), (std::vector<std::string>{"-stdoutpipe", "/dev/loop9"}));

    // Two routes to protection: sda2 resolves to disk0s2, which is protected without a boot set,
    // and sdc resolves to disk3, which needs the set passed below. sdb gets no alias.
    machine.setDiskAlias("/dev/sda2", "disk0s2");
    machine.setDiskAlias("/dev/sdc", "disk3");
    machine.refuse("/dev/sda2", EACCES);
    machine.refuse("/dev/sdc", EACCES);
    machine.refuse("/dev/sdb", EACCES);
    EXPECT_EQ(failure<E>("/dev/sda2").errorCase(), E::Case(E::SipProtectedBootDisk{"/dev/sda2"}));
    EXPECT_EQ(failure<E>("/dev/sdc", {"disk3"}).errorCase(), E::Case(E::SipProtectedBootDisk{"/dev/sdc"}));
    machine.withoutBootDiskIntegrityProtection();
    EXPECT_TRUE(std::holds_alternative<E::PermissionDenied>(failure<E>("/dev/sda2").errorCase()));
    EXPECT_EQ(failure<E>("/dev/sdb").errorCase(), E::Case(E::InvalidDevicePath{"/dev/sdb"}));
    // Still the arguments of the loop9 open, so none of the later refusals reached the helper.
    EXPECT_EQ(machine.helperArguments(), (std::vector<std::string>{"-stdoutpipe", "/dev/loop9"}));
}

TEST_F(RawAccessTest, TheHostHelperPassesTheRecordedDiskOfASimulatedMachine) {
    // The environment variable makes the host layer answer from a recorded machine folder. The
    // real host helper is used here in place of a played one, and it must find the recording
    // behind /dev/rdisk4.
    const auto machineFolder = testsupport::machineFolder("macbook-air-disk-image");
    const testsupport::ScopedEnv simulated("DREVON_HOST_FIXTURE", machineFolder.string());
    machine.refuse("/dev/rdisk4", EPERM);
    machine.useHostHelper();
    const auto source = access::openReadOnly("/dev/rdisk4", {"disk3"}, true);
    EXPECT_TRUE(source->usedElevation);
    const auto recorded = machineFolder / "images" / "disk4.img";
    EXPECT_EQ(source->totalBytes, std::filesystem::file_size(recorded));
    // Comparing the first 4096 bytes as well as the size shows that the descriptor belongs to that
    // recording and reads from its start.
    const auto head = testsupport::readFile(recorded).substr(0, 4096);
    EXPECT_EQ(pelorin::RawSourceReader::readBytes(source->fileDescriptor(), 0, 4096, true),
              std::vector<std::uint8_t>(head.begin(), head.end()));

    // Unrefused, the host's own open reaches the recorded disk; the boot disk has no recording.
    const auto plain = access::openReadOnly("/dev/disk4", {"disk3"}, true);
    EXPECT_FALSE(plain->usedElevation);
    EXPECT_EQ(plain->wholeDiskID, "disk4");
    EXPECT_EQ(failure<E>("/dev/rdisk0s2", {"disk3"}).errorCase(), E::Case(E::SipProtectedBootDisk{"/dev/rdisk0s2"}));
}

TEST_F(RawAccessTest, MountedExternalDiskIsUnmountedForTheHelperAndRemountedOnClose) {
    // EBUSY leads to the helper just as a refusal of rights does.
    machine.refuse("/dev/rdisk5s2", EBUSY);
    machine.listDisks("disk5", {"disk5s1", "disk5s2"}, {});
    machine.setVolumePath("disk5s2", machine.folder().string() + "/");
    machine.playHelper(rawaccess::HelperPart::sending(image));

    const auto source = access::openReadOnly("/dev/rdisk5s2", {}, true);
    EXPECT_TRUE(source->didUnmountDisk);
    // A slice was asked for, but the whole disk is unmounted, and the listing has to come first
    // because it shows what is mounted.
    EXPECT_EQ(machine.diskUtilityRuns(), (std::vector<std::string>{"list -plist", "unmountDisk /dev/disk5"}));

    // Closing without a remount releases the descriptor but keeps the duty to remount. The next
    // close(true) fulfils it although the source is already closed, and the one after that must do
    // nothing.
    source->close(false);
    EXPECT_FALSE(source->isOpen());
    source->close(true);
    source->close(true);
    EXPECT_EQ(machine.diskUtilityRuns().back(), "mountDisk /dev/disk5");
    EXPECT_EQ(machine.diskUtilityRuns().size(), 3u);  // remounted once
}

TEST_F(RawAccessTest, UnmountIsSkippedWhenNotAllowed) {
    machine.refuse("/dev/rdisk5", EACCES);
    machine.listDisks("disk5", {"disk5s1"}, {});
    machine.setVolumePath("disk5s1", machine.folder().string());
    machine.playHelper(rawaccess::HelperPart::sending(image));
    // The last argument forbids unmounting. The volumes are still listed and the helper still
    // opens the disk, but close(true) then has nothing to remount.
    const auto source = access::openReadOnly("/dev/rdisk5", {}, false);
    EXPECT_FALSE(source->didUnmountDisk);
    source->close(true);
    EXPECT_EQ(machine.diskUtilityRuns(), (std::vector<std::string>{"list -plist"}));
}

TEST_F(RawAccessTest, FailedUnmountIsDeviceBusyWithTheDiskUtilityWords) {
    machine.refuse("/dev/rdisk5", EACCES);
    machine.listDisks("disk5", {"disk5s1"}, {});
    machine.setVolumePath("disk5s1", machine.folder().string());
    machine.playHelper(rawaccess::HelperPart::sending(image));

    // The tool's error text ends in a newline, which must be trimmed before it becomes the reason
    // inside DeviceBusy.
    machine.diskUtilityTool().answer("unmountDisk /dev/disk5", 1, "",
                                     "Unmount of disk5 failed: at least one volume could not be unmounted\n");
    const auto busy = failure<E>("/dev/rdisk5");
    EXPECT_EQ(
        busy.errorCase(),
        E::Case(E::DeviceBusy{"/dev/rdisk5", "Unmount of disk5 failed: at least one volume could not be unmounted"}));
    EXPECT_NE(std::string(busy.what()).find("in use (Unmount of disk5 failed"), std::string::npos);

    // Without any words from the tool, the message falls back to general advice. The simulated Mac
    // stays in force until the end of the test, so it also covers the moment the text is read.
    machine.diskUtilityTool().answer("unmountDisk /dev/disk5", 1, "");
    const testsupport::ScopedEnv onMac("DREVON_HOST_FIXTURE",
                                       testsupport::machineFolder("macbook-air-disk-image").string());
    const auto silent = failure<E>("/dev/rdisk5");
    EXPECT_EQ(std::string(silent.what()),
              "Device /dev/rdisk5 is busy because a volume on it is in use. Close Finder windows or apps using the "
              "drive and try again.");
    // A failed unmount ends the attempt before the helper is asked. No remount may follow either,
    // since the disk was never taken down.
    EXPECT_TRUE(machine.helperArguments().empty());
    for (const auto& run : machine.diskUtilityRuns()) EXPECT_FALSE(run.starts_with("mountDisk")) << run;
}

// An ordinary user's scan of a stick they mounted unmounted it, was then refused, and could not mount it again. Linux
// reads a mounted disk raw as it is: the helper is asked at once, and nothing is unmounted or listed.
TEST_F(RawAccessTest, OnLinuxAMountedDiskIsNeverUnmountedForARawRead) {
    machine.readMountedDisksAsTheyAre();
    machine.refuse("/dev/rdisk5", EACCES);
    machine.listDisks("disk5", {"disk5s1"}, {});
    machine.setVolumePath("disk5s1", machine.folder().string());
    machine.playHelper(rawaccess::HelperPart::sending(image));
    const auto source = access::openReadOnly("/dev/rdisk5", {}, true);
    EXPECT_TRUE(source->usedElevation);
    EXPECT_FALSE(source->didUnmountDisk);
    source->close(true);
    // Closing with a remount requested runs nothing, because no unmount was recorded on the
    // source.
    EXPECT_EQ(machine.diskUtilityRuns(), std::vector<std::string>{});

    // Refused by the helper too, the user is told the rights a raw read needs, in Linux terms; the volume stays.
    machine.playHelper(rawaccess::HelperPart::exiting(1, "authopen: /dev/loop9: Permission denied"));
    const auto refused = failure<E>("/dev/rdisk5");
    EXPECT_TRUE(refused.requiresPrivacySettings());
    EXPECT_NE(std::string(refused.what()).find("raw needs root"), std::string::npos)
        << refused.what();
    EXPECT_EQ(machine.diskUtilityRuns(), std::vector<std::string>{});
}

TEST_F(RawAccessTest, EveryFailureAfterAnUnmountRemountsTheDisk) {
    machine.refuse("/dev/rdisk5", EACCES);
    machine.listDisks("disk5", {"disk5s1"}, {});
    machine.setVolumePath("disk5s1", machine.folder().string());
    // Exit status 89 is reported as the user cancelling, unlike status 1 with a message in the
    // test above. The unmount has already happened by then, so the failing open itself must
    // remount: the caller receives no source to close.
    machine.playHelper(rawaccess::HelperPart::exiting(89));
    EXPECT_EQ(failure<E>("/dev/rdisk5").errorCase(), E::Case(E::UserCancelled{}));
    EXPECT_EQ(machine.diskUtilityRuns(),
              (std::vector<std::string>{"list -plist", "unmountDisk /dev/disk5", "mountDisk /dev/disk5"}));
}

TEST_F(RawAccessTest, MountPointsInFirstSeenOrder) {
    // Each disk is asked for its path in turn: disk5 has an empty one and is skipped, disk5s1
    // gives "/Volumes/EFI/" without its final slash, disk5s2s1 adds Data, and disk5s2s2 repeats
    // EFI and is dropped. disk1s1 belongs to another disk.
    machine.listDisks("disk5", {"disk5s1", "disk5s2"}, {"disk5s2s1", "disk5s2s2"});
    machine.setVolumePath("disk5", "");
    machine.setVolumePath("disk5s1", "/Volumes/EFI/");
    machine.setVolumePath("disk5s2s1", "/Volumes/Data");
    machine.setVolumePath("disk5s2s2", "/Volumes/EFI");
    machine.setVolumePath("disk1s1", "/Volumes/Other");
    EXPECT_EQ(access::discoverMountedVolumePaths("disk5"), (std::vector<std::string>{"/Volumes/EFI", "/Volumes/Data"}));

    // disk6 is not in the listing, yet its own mount point is found. The root path must keep its
    // slash, as removing it would leave an empty string.
    machine.setVolumePath("disk6", "/");
    EXPECT_EQ(access::discoverMountedVolumePaths("disk6"), (std::vector<std::string>{"/"}));  // the whole disk alone

    machine.withoutDiskArbitration();
    EXPECT_TRUE(access::discoverMountedVolumePaths("disk5").empty());
}

TEST_F(RawAccessTest, ClosingTwiceClosesOnceAndNeverRemountsWhatItDidNotUnmount) {
    const int fd = ::open(image.c_str(), O_RDONLY);
    // Built directly around a descriptor, with a disk identifier but no unmount, so close(true)
    // has no reason to call the disk utility.
    auto source = std::make_shared<pelorin::OpenedRawSource>(fd, "/dev/rdisk5", "disk5", false, true);
    const int other = ::open(image.c_str(), O_RDONLY);
    source->close(true);
    EXPECT_EQ(source->fileDescriptor(), -1);
    // A descriptor number reused after the first close must survive a second one.
    const int reused = ::dup2(other, fd);
    source->close(true);
    EXPECT_NE(::fcntl(reused, F_GETFD), -1);
    ::close(reused);
    ::close(other);
    EXPECT_TRUE(machine.diskUtilityRuns().empty());

    // Counted after the descriptors above are closed. Releasing the last owner without calling
    // close must bring the count back to this value.
    const int countBefore = rawaccess::openDescriptorCount();
    auto released = std::make_shared<pelorin::OpenedRawSource>(::open(image.c_str(), O_RDONLY), image.string(),
                                                               std::nullopt, false, false);
    released.reset();
    EXPECT_EQ(rawaccess::openDescriptorCount(), countBefore);
}

}  // namespace

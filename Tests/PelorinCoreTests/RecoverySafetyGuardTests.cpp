/*
 * Checks the decision on whether recovered files may be written to a destination, given the source
 * being scanned. The folders are real ones in a temporary directory, so links, missing paths and
 * writability are settled on disk, while most tests answer volume questions from a table of fake
 * mounts. guard::assess reports a verdict with warnings in two languages, and guard::validate
 * throws for the same situations, so tests often drive both. A typed helper turns an expected
 * throw into its payload. The last test does without the fake table and compares with what the
 * system reports.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PelorinCore/Engine/RecoverySafetyGuard.hpp"
#include "PelorinCore/Engine/RecoveryVolumeProbe.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace guard = pelorin::RecoverySafetyGuard;
using E = pelorin::RecoverySafetyError;

// Volumes mounted at folders of the test: every path belongs to the volume with the longest mount
// point that holds it.
class FakeVolumes : public pelorin::RecoveryVolumeProbe {
public:
    // Two mount points given the same number stand for one volume, as src and src2 both do with 9
    // in a later test.
    struct Volume {
        std::uint64_t number;
        std::string mountedFrom;
        std::vector<std::string> disks;  // beneath a mapped volume
    };

    // Root is mounted first, so volumeOf finds an entry for "/" and has an answer even for paths
    // under no other mount. Tests only construct this object and never pass it to the guard; it
    // takes effect through scope_.
    FakeVolumes() : scope_(*this) { mount("/", 1, "/dev/disk0s1"); }

    // Mounting again at the same path replaces the earlier entry, which lets one test move usb
    // from disk4s2 to disk41s2 and then to a network share.
    void mount(const std::string& at, std::uint64_t number, const std::string& from,
               std::vector<std::string> disks = {}) {
        volumes_[at] = {number, from, std::move(disks)};
    }

    std::optional<std::string> volumePath(const std::string& path) override { return volumeOf(path).first; }
    std::optional<std::uint64_t> fileSystemNumber(const std::string& path) override {
        return volumeOf(path).second.number;
    }
    std::optional<std::string> mountedFrom(const std::string& path) override {
        return volumeOf(path).second.mountedFrom;
    }
    std::vector<std::string> disksBeneath(const std::string& path) override { return volumeOf(path).second.disks; }

private:
    // Compares text only and resolves no links or dots, so a linked destination lands on the right
    // volume only if the guard resolved it before asking. Root is the starting answer because the
    // prefix test would look for "//" there. The added slash keeps a mount at "src" from claiming
    // "src2".
    std::pair<std::string, Volume> volumeOf(const std::string& path) const {
        std::pair<std::string, Volume> best{"/", volumes_.at("/")};
        for (const auto& [at, volume] : volumes_) {
            const bool holds = path == at || path.starts_with(at + "/");
            if (holds && at.size() > best.first.size()) best = {at, volume};
        }
        return best;
    }

    std::map<std::string, Volume> volumes_;
    // Declared after volumes_, so it is destroyed first and the table is still there while it is
    // being released.
    pelorin::ScopedRecoveryVolumeProbe scope_;
};

// Runs validate and returns the payload of the expected refusal. When nothing is thrown, or
// another case is, it records a failure and returns an empty Case, so the caller's comparisons
// still run and report too. Exceptions of other types pass through to the test framework.
template <class Case>
Case refusal(const std::string& source, const std::string& destination, bool image = false, bool enforce = true) {
    try {
        guard::validate(source, destination, image, enforce);
    } catch (const E& error) {
        if (const auto* found = error.as<Case>()) return *found;
        ADD_FAILURE() << "refused otherwise: " << error.what();
        return {};
    }
    ADD_FAILURE() << destination << " was accepted";
    return {};
}

class RecoverySafetyGuardTest : public ::testing::Test {
protected:
    // src2 begins with the text of src without lying inside it, which the test on whole path
    // components relies on.
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "src" / "inside");
        std::filesystem::create_directories(dir_ / "src2");
        std::filesystem::create_directories(dir_ / "usb");
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }

    // A scan of `source` into the usb folder is warned of in both languages, the drive named as `drive`.
    void expectSameDriveWarning(const std::string& source, const std::string& drive) const {
        const auto assessment = guard::assess(source, at("usb"), false);
        EXPECT_EQ(assessment.warningEN, "Destination (" + at("usb") + ") is mounted on the same physical drive (" +
                                            drive + ") being scanned. Choose a different drive.");
        EXPECT_EQ(assessment.warningTR,
                  "Hedef (" + at("usb") + ") taranan fiziksel disk (" + drive + ") üzerinde bağlı. Farklı bir disk seçin.");
    }

    testsupport::TempDir dir_{"pelorin-guard"};
};

// The blank check sees through spaces, tabs and newlines, yet the payload keeps the text
// untrimmed.
TEST_F(RecoverySafetyGuardTest, ABlankDestinationIsAnInvalidPathAsTyped) {
    EXPECT_EQ(refusal<E::InvalidPath>(at("src"), " \n\t ").path, " \n\t ");
}

TEST_F(RecoverySafetyGuardTest, InsideTheSourceOnItsVolumeIsReportedAsTheSameVolume) {
    FakeVolumes volumes;
    // Only root is mounted, so both paths are on volume 1. The destination is also inside the
    // source, and the shared volume is the reason that wins.
    const auto refused = refusal<E::DestinationOnSameVolume>(at("src"), at("src/inside"));
    EXPECT_EQ(refused.sourceVolume, "/");
    EXPECT_EQ(refused.destinationVolume, "/");
}

TEST_F(RecoverySafetyGuardTest, InsideTheSourceOnAnotherVolumeKeepsTheCallersTexts) {
    FakeVolumes volumes;
    // A separate volume for the inner folder takes the same-volume reason away, leaving the
    // nesting itself to be refused.
    volumes.mount(at("src/inside"), 2, "/dev/disk5s1");
    // The trailing slash and the dots have to be normalised for the comparison, but the error must
    // carry both texts exactly as given.
    const auto refused = refusal<E::DestinationInsideSourceDirectory>(at("src") + "/", at("src/./inside/../inside"));
    EXPECT_EQ(refused.source, at("src") + "/");
    EXPECT_EQ(refused.destination, at("src/./inside/../inside"));
}

TEST_F(RecoverySafetyGuardTest, InsideIsDecidedByWholePathComponents) {
    FakeVolumes volumes;
    // Each destination gets its own volume, so only the nesting rule can tell them apart: src2 is
    // accepted and src/inside is not.
    volumes.mount(at("src2"), 2, "/dev/disk5s1");
    volumes.mount(at("src/inside"), 3, "/dev/disk6s1");
    EXPECT_TRUE(guard::assess(at("src"), at("src2"), false).isSafe);
    EXPECT_EQ(guard::assess(at("src") + "/", at("src/inside"), false).warningEN,
              "Destination is inside the scanned source path.");
    EXPECT_FALSE(guard::assess(at("src"), at("src"), false).isSafe);
    EXPECT_FALSE(guard::assess("/", at("usb"), false).isSafe);
}

TEST_F(RecoverySafetyGuardTest, ARawDiskRefusesDestinationsOnItsOwnPartitionsOnly) {
    FakeVolumes volumes;
    volumes.mount(at("usb"), 7, "/dev/disk4s2");
    // The raw node /dev/rdisk4 is reported as /dev/disk4 and matches the partition disk4s2 that
    // usb is mounted from. The destination side is named by its mount point, and Recovered need
    // not exist.
    const auto refused = refusal<E::DestinationOnSameVolume>("/dev/rdisk4", at("usb/Recovered"));
    EXPECT_EQ(refused.sourceVolume, "/dev/disk4");
    EXPECT_EQ(refused.destinationVolume, at("usb"));
    expectSameDriveWarning("/dev/rdisk4", "/dev/disk4");

    // disk4 is not disk41, and a volume with no disk behind it is some other drive.
    volumes.mount(at("usb"), 7, "/dev/disk41s2");
    EXPECT_TRUE(guard::assess("/dev/rdisk4", at("usb"), false).isSafe);
    volumes.mount(at("usb"), 7, "nas.local:/export/backup");
    EXPECT_TRUE(guard::assess("/dev/rdisk4", at("usb"), false).isSafe);
    EXPECT_NO_THROW(guard::validate("/dev/rdisk4", at("usb"), false, true));
}

// The warning names the drive by the node a user can find, with the alias beside it.
TEST_F(RecoverySafetyGuardTest, TheSharedDriveIsNamedByItsNodeWithTheAliasBesideIt) {
    // Has to stay in scope for the whole test, since the drive's displayed name comes from the
    // machine description this variable points to.
    const testsupport::ScopedEnv machine(std::string(host::kHostFixtureVariable),
                                         testsupport::machineFolder("linux-vm-nothing-read").string());
    FakeVolumes volumes;
    volumes.mount(at("usb"), 7, "/dev/disk0s1");
    expectSameDriveWarning("/dev/rdisk0", "/dev/vda (disk0)");
    // What the refusal carries stays the system's own path.
    EXPECT_EQ(refusal<E::DestinationOnSameVolume>("/dev/rdisk0", at("usb/Recovered")).sourceVolume, "/dev/disk0");
}

// An encrypted, LVM or RAID volume is mounted from a mapped device, not from the disk's partition.
TEST_F(RecoverySafetyGuardTest, AMappedVolumeCountsAsEveryDiskBeneathIt) {
    FakeVolumes volumes;
    // The mapped name mentions no disk number, so a match with disk4 can only come from the list
    // of disks beneath.
    volumes.mount(at("usb"), 7, "/dev/mapper/luks-backup", {"/dev/disk4"});
    EXPECT_EQ(refusal<E::DestinationOnSameVolume>("/dev/rdisk4", at("usb/Recovered")).sourceVolume, "/dev/disk4");
    volumes.mount(at("usb"), 7, "/dev/md0", {"/dev/disk3", "/dev/disk4"});
    // The second source is a partition that the list does not name; it counts through its whole
    // disk, disk4.
    for (const char* source : {"/dev/rdisk3", "/dev/disk4s1"}) {
        EXPECT_FALSE(guard::assess(source, at("usb"), false).isSafe) << source;
    }
    EXPECT_TRUE(guard::assess("/dev/rdisk5", at("usb"), false).isSafe);
}

TEST_F(RecoverySafetyGuardTest, AnImageIsOnlyProtectedFromBeingOverwritten) {
    FakeVolumes volumes;
    testsupport::writeFile(dir_ / "src" / "card.img", "image");
    const auto assessment = guard::assess(at("src/card.img"), at("src/card.img"), true);
    EXPECT_FALSE(assessment.isSafe);
    EXPECT_EQ(assessment.warningEN, "Destination cannot overwrite the source disk image file.");
    EXPECT_EQ(assessment.warningTR, "Hedef yol, kaynak disk imaj dosyasının üzerine yazılamaz.");
    // Overwriting the image has no error case of its own: validate reports it as a shared volume,
    // here "/" for both.
    EXPECT_EQ(refusal<E::DestinationOnSameVolume>(at("src/card.img"), at("src/card.img"), true).sourceVolume, "/");

    // Image and folder are both on volume 1, which would be refused for a scanned folder. With the
    // image flag set, only the image's own path is off limits.
    EXPECT_TRUE(guard::assess(at("src/card.img"), at("src/inside"), true).isSafe);
    EXPECT_NO_THROW(guard::validate(at("src/card.img"), at("src/inside"), true, true));
}

TEST_F(RecoverySafetyGuardTest, SameVolumeWarningNamesBothVolumesInEachLanguagesOrder) {
    FakeVolumes volumes;
    volumes.mount(at("src"), 9, "/dev/disk5s1");
    // The mount points differ while the number 9 agrees, so the verdict cannot rest on comparing
    // mount paths.
    volumes.mount(at("src2"), 9, "/dev/disk5s1");
    const auto assessment = guard::assess(at("src"), at("src2"), false);
    EXPECT_EQ(assessment.sourceMountPoint, at("src"));
    EXPECT_EQ(assessment.destinationMountPoint, at("src2"));
    // English names the destination's volume first and Turkish the source's, so the two texts
    // cannot share one argument order.
    EXPECT_EQ(assessment.warningEN, "Destination shares the same volume (" + at("src2") + ") as the source (" +
                                        at("src") + "). Writing here can overwrite unallocated deleted sectors.");
    EXPECT_EQ(assessment.warningTR, "Hedef, kaynak diskle (" + at("src") + ") aynı birim (" + at("src2") +
                                        ") üzerinde. Buraya yazmak silinmiş sektörlerin kalıcı olarak bozulmasına "
                                        "yol açabilir.");
}

// A link is judged by where it leads: a destination that points back onto the source's volume is refused.
TEST_F(RecoverySafetyGuardTest, ADestinationLinkedOntoTheSourceVolumeIsRefused) {
    FakeVolumes volumes;
    volumes.mount(at("src"), 9, "/dev/disk5s1");
    volumes.mount(at("usb"), 7, "/dev/disk6s1");
    std::filesystem::create_directory_symlink(dir_ / "src" / "inside", dir_ / "usb" / "link");
    // "new" does not exist, so the nearest existing ancestor is the link, which leads to
    // src/inside on volume 9. Read as plain text the path would belong to usb on volume 7 and be
    // accepted.
    const auto refused = refusal<E::DestinationOnSameVolume>(at("src"), at("usb/link/new"));
    EXPECT_EQ(refused.sourceVolume, at("src"));
    EXPECT_EQ(refused.destinationVolume, at("src"));
}

TEST_F(RecoverySafetyGuardTest, AMissingDestinationIsJudgedByItsNearestExistingAncestor) {
    EXPECT_EQ(guard::existingAncestorPath(at("usb/a/b/c")), at("usb"));
    // The dots are folded although "a" does not exist; asking the file system to walk this path
    // would fail at "a".
    EXPECT_EQ(guard::existingAncestorPath(at("usb/a/../../usb/./")), at("usb"));
    EXPECT_EQ(guard::existingAncestorPath("/pelorin-no-such-root/a/b"), "/");

    FakeVolumes volumes;
    volumes.mount(at("usb"), 7, "/dev/disk6s1");
    EXPECT_NO_THROW(guard::validate(at("src"), at("usb/a/b/c"), false, true));
    // Validating must leave the disk as it was, so the missing folders are not created along the
    // way.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "usb" / "a"));
}

TEST_F(RecoverySafetyGuardTest, WritabilityIsCheckedWhateverTheGuard) {
    FakeVolumes volumes;
    volumes.mount(at("usb"), 7, "/dev/disk6s1");
    testsupport::writeFile(dir_ / "usb" / "file.txt", "not a folder");
    EXPECT_EQ(refusal<E::DestinationNotWritable>(at("src"), at("usb/file.txt")).path, at("usb/file.txt"));
    // The last argument switches off the source and volume rules only; a regular file as
    // destination is still refused.
    EXPECT_EQ(refusal<E::DestinationNotWritable>(at("src"), at("usb/file.txt"), false, false).path, at("usb/file.txt"));

    // With enforcement on, this pair would be refused for sharing volume 1.
    EXPECT_NO_THROW(guard::validate(at("src"), at("src/inside"), false, false));
}

TEST(RecoverySafetyError, DescriptionsCarryThePayload) {
    EXPECT_STREQ(E(E::DestinationNotWritable{"/Volumes/X"}).what(), "Destination folder is not writable: /Volumes/X");
    EXPECT_STREQ(E(E::InvalidPath{"   "}).what(), "Invalid path:    ");
    // The payload holds the source first, while the sentence names the destination first.
    EXPECT_STREQ(E(E::DestinationInsideSourceDirectory{"/data/src", "/data/src/out"}).what(),
                 "Recovery blocked: destination (/data/src/out) cannot be inside the scanned source (/data/src).");
}

// The machine's own answers for a folder of the test: its file system number, and a mount point that holds it.
TEST(RecoveryVolumeProbe, AnswersForARealFolder) {
    testsupport::TempDir dir("pelorin-guard");
    struct stat info {};
    ASSERT_EQ(::stat(dir.path().c_str(), &info), 0);
    EXPECT_EQ(guard::deviceID(dir.path().string()), static_cast<std::uint64_t>(info.st_dev));
    const auto mountPoint = guard::mountPoint((dir / "missing").string());
    ASSERT_TRUE(mountPoint.has_value());
    // The temporary folder may be reached through a link, so its resolved path is what gets
    // compared with the mount point.
    const auto resolved = std::filesystem::canonical(dir.path()).string();
    // Root needs its own test because adding a slash to it gives "//", which no resolved path
    // starts with.
    EXPECT_TRUE(*mountPoint == "/" || resolved.starts_with(*mountPoint + "/")) << *mountPoint;
    EXPECT_TRUE(guard::mountedDevicePath(dir.path().string()).has_value());
}

}  // namespace

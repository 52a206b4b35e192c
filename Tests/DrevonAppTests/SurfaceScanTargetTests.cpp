// What a surface scan reads and in which mode, before any scan runs.
#include <gtest/gtest.h>

#include "DrevonApp/ViewModels/SurfaceScanTargets.hpp"
#include "DrevonAppTests/StudioFixture.hpp"

namespace drevon::app::testing {
namespace {

using Mode = SurfaceScanMode;

// The volume is named "System" while the drive is "Internal SSD", so an expected display name
// shows which of the two a target took. front() needs a volume to exist, which is why a mount
// point is passed.
DriveDiagnosticReport internalBootDrive() {
    auto drive = makeDrive("disk0", "Internal SSD", {"/"});
    drive.physicalDisk.isInternal = true;
    drive.physicalDisk.containsBootVolume = true;
    drive.physicalDisk.volumes.front().name = "System";
    return drive;
}

// An empty list of mount points gives a drive that has nothing mounted to read files from. The
// loop, unlike front(), is also valid when the drive has no volumes.
DriveDiagnosticReport externalDrive(std::vector<std::string> mountPoints) {
    auto drive = makeDrive("disk4", "USB Stick", mountPoints);
    for (auto& volume : drive.physicalDisk.volumes) volume.name = "STICK";
    return drive;
}

// A typed path wins over the selected drive and carries no drive ID. Without one, the raw modes
// read the drive's raw node (disk4 becomes /dev/rdisk4) and the file modes a mounted folder.
// Nothing resolves when a file mode meets a drive without a mount, or when there is neither a path
// nor a drive.
TEST(SurfaceScanTargets, ResolveTheCustomPathElseTheSelectedDrive) {
    const auto boot = internalBootDrive();
    const auto external = externalDrive({"/media/stick"});
    const auto bare = externalDrive({});
    // disk7 is in the boot set but belongs to no drive here, so the boot flag of /dev/rdisk7s2 can
    // come only from this set, by way of the partition's whole disk.
    const std::set<std::string> bootIDs{"disk0", "disk7"};
    const std::filesystem::path home = "/home/ada";
    struct Case {
        std::string custom;
        Mode mode;
        const DriveDiagnosticReport* selected;
        std::optional<SurfaceScanTarget> expected;
    };
    // Expected targets list path, display name, drive ID, raw device, boot disk and fallback path.
    // The boot drive in a file mode reads the home folder first and keeps its mount point "/" as
    // the fallback.
    const std::vector<Case> cases = {
        {"/srv/images/card.img", Mode::quickZones, &external,
         SurfaceScanTarget{"/srv/images/card.img", "card.img", {}, false, false, {}}},
        {"/dev/rdisk7s2", Mode::volumeFiles, nullptr, SurfaceScanTarget{"/dev/rdisk7s2", "rdisk7s2", {}, true, true, {}}},
        {"/dev/disk4", Mode::fullLinear, &boot, SurfaceScanTarget{"/dev/disk4", "disk4", {}, true, false, {}}},
        {"", Mode::quickZones, &external, SurfaceScanTarget{"/dev/rdisk4", "USB Stick", "disk4", true, false, {}}},
        {"", Mode::reverseLinear, &boot, SurfaceScanTarget{"/dev/rdisk0", "Internal SSD", "disk0", true, true, {}}},
        {"", Mode::volumeFiles, &external, SurfaceScanTarget{"/media/stick", "STICK", "disk4", false, false, {}}},
        {"", Mode::deepVolumeFiles, &boot, SurfaceScanTarget{"/home/ada", "System", "disk0", false, true, "/"}},
        {"", Mode::volumeFiles, &bare, std::nullopt},
        {"", Mode::quickZones, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto target = resolveSurfaceTarget(c.custom, c.mode, c.selected, bootIDs, home);
        ASSERT_EQ(target.has_value(), c.expected.has_value()) << c.custom << " " << rawValue(c.mode);
        // Past this line both optionals hold a value, because the assertion above has already
        // ended the test if only one of them did.
        if (!target) continue;
        EXPECT_EQ(target->path, c.expected->path);
        EXPECT_EQ(target->displayName, c.expected->displayName);
        EXPECT_EQ(target->driveID, c.expected->driveID);
        EXPECT_EQ(target->isRawDevice, c.expected->isRawDevice) << target->path;
        EXPECT_EQ(target->isBootDisk, c.expected->isBootDisk) << target->path;
        EXPECT_EQ(target->fallbackPath, c.expected->fallbackPath) << target->path;
    }
}

// disk0 is in the set although neither drive is disk0, disk3 joins by its boot flag, and disk5 has
// nothing to bring it in.
TEST(SurfaceScanTargets, TheBootSetHoldsDiskZeroAndEveryDriveWithTheBootVolume) {
    auto second = makeDrive("disk3", "Mirror");
    second.physicalDisk.containsBootVolume = true;
    EXPECT_EQ(bootWholeDiskIDs({makeDrive("disk5", "Data"), second}), (std::set<std::string>{"disk0", "disk3"}));
}

// The boot drive trades a raw mode for volumeFiles but keeps a file mode already chosen. A drive
// with nothing mounted goes the other way, from a file mode to quickZones. With no drive, or with
// a mounted external one, the current mode stands.
TEST(SurfaceScanTargets, TheRecommendedModeReadsInternalAndBootDrivesThroughTheirFiles) {
    const auto boot = internalBootDrive();
    const auto mounted = externalDrive({"/media/stick"});
    const auto bare = externalDrive({});
    struct Case {
        Mode current;
        const DriveDiagnosticReport* selected;
        Mode expected;
    };
    for (const auto& c : std::vector<Case>{
             {Mode::fullLinear, nullptr, Mode::fullLinear},
             {Mode::quickZones, &boot, Mode::volumeFiles},
             {Mode::reverseLinear, &boot, Mode::volumeFiles},
             {Mode::deepVolumeFiles, &boot, Mode::deepVolumeFiles},
             {Mode::volumeFiles, &bare, Mode::quickZones},
             {Mode::deepVolumeFiles, &bare, Mode::quickZones},
             {Mode::volumeFiles, &mounted, Mode::volumeFiles},
             {Mode::butterflySeek, &mounted, Mode::butterflySeek},
         }) {
        EXPECT_EQ(recommendedSurfaceMode(c.current, c.selected), c.expected) << rawValue(c.current);
    }
}

// A typed path decides before the drive does: an existing folder gets the deep file mode even with
// the bare drive selected, while an image or a path that does not exist gets fullLinear even with
// the boot drive. Without a path only the bare drive leads to fullLinear.
TEST(SurfaceScanTargets, TheDeepModeSuitsTheTarget) {
    testsupport::TempDir folder{"surface-deep"};
    const auto image = folder.path() / "card.img";
    testsupport::writeFile(image, "x");
    const auto boot = internalBootDrive();
    const auto mounted = externalDrive({"/media/stick"});
    const auto bare = externalDrive({});
    EXPECT_EQ(deepSurfaceMode(folder.path().string(), &bare), Mode::deepVolumeFiles);
    EXPECT_EQ(deepSurfaceMode(image.string(), &boot), Mode::fullLinear);
    EXPECT_EQ(deepSurfaceMode((folder.path() / "missing").string(), nullptr), Mode::fullLinear);
    EXPECT_EQ(deepSurfaceMode("", &bare), Mode::fullLinear);
    EXPECT_EQ(deepSurfaceMode("", &mounted), Mode::deepVolumeFiles);
    EXPECT_EQ(deepSurfaceMode("", &boot), Mode::deepVolumeFiles);
    EXPECT_EQ(deepSurfaceMode("", nullptr), Mode::deepVolumeFiles);
}

TEST(SurfaceScanTargets, TheRangeStaysInsideTheDriveAndAtLeastOnePointWide) {
    // NaN compares false with every number, so ordinary clamping can let it through. A NaN start
    // has to become 0 and a NaN end 100, each without disturbing the other bound.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double start, end, expectedStart, expectedEnd;
    };
    // The start is held to 99 at most, then the end is raised to at least one point above it:
    // 100..100 gives 99..100, 30..20 gives 30..31, and 40..40.5 gives 40..41.
    for (const auto& c : std::vector<Case>{{0, 100, 0, 100},
                                           {100, 100, 99, 100},
                                           {30, 20, 30, 31},
                                           {-5, 150, 0, 100},
                                           {40, 40.5, 40, 41},
                                           {nan, nan, 0, 100},
                                           {20, nan, 20, 100}}) {
        const auto range = clampedSurfaceRange(c.start, c.end);
        EXPECT_EQ(range.startPercent, c.expectedStart) << c.start << ".." << c.end;
        EXPECT_EQ(range.endPercent, c.expectedEnd) << c.start << ".." << c.end;
    }
}

// The alias gains an "r" on the way, so disk0 is returned as /dev/rdisk0. A path that is already
// an alias passes unchanged even though the table does not list it.
TEST(SurfaceScanTargets, KernelDeviceNamesBecomeTheirAliases) {
    host::DiskAliasTable table;
    host::AliasedDisk null;
    null.alias = "disk0";
    null.kernelName = "null";
    table.disks.push_back(null);
    EXPECT_EQ(aliasedSurfacePath("/dev/null", table), "/dev/rdisk0");
    EXPECT_EQ(aliasedSurfacePath("/dev/rdisk3s1", table), "/dev/rdisk3s1");
    EXPECT_EQ(aliasedSurfacePath("/dev/zero", table), "/dev/zero");  // no alias: judged as it stands
    EXPECT_EQ(aliasedSurfacePath("/srv/card.img", table), "/srv/card.img");
}

// The alias in brackets is the resolved path's file name without its leading "r", partition suffix
// kept. When both paths are the same there is no alias to show, and the file name alone is used.
TEST(SurfaceScanTargets, ATypedDeviceKeepsItsTypedNameWithTheAliasBeside) {
    EXPECT_EQ(typedTargetName("/dev/loop11", "/dev/rdisk93"), "/dev/loop11 (disk93)");
    EXPECT_EQ(typedTargetName("/dev/loop11p1", "/dev/rdisk93s1"), "/dev/loop11p1 (disk93s1)");
    EXPECT_EQ(typedTargetName("/srv/card.img", "/srv/card.img"), "card.img");
}

}  // namespace
}  // namespace drevon::app::testing
